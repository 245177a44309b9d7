#pragma once
#include <memory>

#include "engine/script/ScriptArgs.h"
#include "engine/world/Component.h"

class ScriptGraph;
class ScriptGraphEditor;

// Attaches one script graph to an actor: loads it from "Scripts/<name>" when initialised from its level
// record, registers it with the node-script manager and fires "TickEvent" on it at every update.
class NodeScriptComponent : public Component
{
public:
    explicit NodeScriptComponent(Actor* owner);
    // Stops the graph and clears its handles before destroying it, so no worker resumes it afterwards.
    ~NodeScriptComponent() override;

    void Init(const ComponentRecord& record) override;
    void Update(float deltaSeconds) override;
    void Reserved() override {}

    ScriptGraph* GetGraph() const { return graph.get(); }
    ScriptGraphEditor* GetEditor() const { return editor.get(); }

private:
    std::unique_ptr<ScriptGraph> graph;
    std::unique_ptr<ScriptGraphEditor> editor;
    ScriptArgs arguments;
};
