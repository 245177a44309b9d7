#pragma once
#include <deque>
#include <vector>

#include "engine/script/ScriptArgs.h"

class NodeScriptComponent;
class ScriptGraph;

namespace Kiv
{
// Drives the script graphs of the loaded level: "BeginPlay" once on each registered graph at the next
// tick (until then the graph's component fires no "TickEvent" of its own), then the latent resumptions
// (Delay, Timeline) posted since the last tick, then "TickEvent" with "Delta Time" on each graph that had a
// "TickEvent" entry point when it registered; a level reset stops and forgets them. The graphs belong to
// their components.
class NodeScriptManager
{
public:
    NodeScriptManager() = default;
    ~NodeScriptManager() = default;
    NodeScriptManager(const NodeScriptManager&) = delete;
    NodeScriptManager& operator=(const NodeScriptManager&) = delete;

    // Called by a component once its graph is loaded (on the thread that spawns the level, while the
    // main thread does not tick).
    void Register(NodeScriptComponent* component);
    // Forgets the component and its graph (a component destroyed while the manager still lists it).
    void Unregister(NodeScriptComponent* component);
    // Main thread, once a frame.
    void Tick(float deltaSeconds);
    // Main thread, at a level reset: stops every registered graph, clears its latent handles (which also
    // resets its variables) and forgets it.
    void Clear();
    // Registers every script value and node type; called once at start-up.
    void RegisterScriptTypes();

    std::size_t GetComponentCount() const { return components.size(); }
    std::size_t GetTickGraphCount() const { return tickGraphs.size(); }

private:
    ScriptArgs arguments;
    std::vector<NodeScriptComponent*> components;
    std::vector<ScriptGraph*> tickGraphs;
    // Components registered since the last tick, awaiting "BeginPlay".
    std::deque<NodeScriptComponent*> beginPlayQueue;
};
}  // namespace Kiv
