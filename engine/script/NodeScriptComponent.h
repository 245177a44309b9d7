#pragma once
#include <memory>

#include "engine/script/ScriptArgs.h"
#include "engine/world/Component.h"

class ScriptGraph;
class ScriptGraphEditor;

// Attaches one script graph to an actor: loads it from "Scripts/<name>" when initialised from its level
// record, registers it with the node-script manager and fires "TickEvent" on it at every update. A graph
// the manager has registered gets no "TickEvent" from here before the manager has fired its "BeginPlay":
// the scene updates the level loader makes and the first frame's update would otherwise run the graph's
// tick before its start, which then reads a state the tick has already changed (a mover's place).
class NodeScriptComponent : public Component
{
public:
    explicit NodeScriptComponent(Actor* owner);
    // Stops the graph and clears its handles before destroying it, so no worker resumes it afterwards.
    ~NodeScriptComponent() override;

    void Init(const ComponentRecord& record) override;
    void Update(float deltaSeconds) override;
    void Reserved() override {}
    // Called by the manager when it registers the component: its updates fire no "TickEvent" until
    // BeginPlay.
    void AwaitBeginPlay() { awaitingBeginPlay = true; }
    // Called by the manager once, at its first tick after the registration: fires "BeginPlay" when the
    // graph has it, and lets the updates fire "TickEvent" from then on.
    void BeginPlay();

    ScriptGraph* GetGraph() const { return graph.get(); }
    ScriptGraphEditor* GetEditor() const { return editor.get(); }

private:
    std::unique_ptr<ScriptGraph> graph;
    std::unique_ptr<ScriptGraphEditor> editor;
    ScriptArgs arguments;
    // Set on the thread that spawns the level, cleared by the manager's tick on the main thread, which
    // does not tick while a level is being spawned.
    bool awaitingBeginPlay = false;
};
