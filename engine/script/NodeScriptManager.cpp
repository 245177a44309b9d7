/*
 * Keeps three lists of pointers it does not own: the registered components, the graphs to tick and
 * the components still to start. Register fills them, and Tick empties the start queue before it
 * runs the resumptions and the ticks. A component must leave the lists through Unregister or Clear
 * before it is destroyed.
 */
#include "engine/script/NodeScriptManager.h"

#include "engine/script/LatentResumeQueue.h"
#include "engine/script/NodeScriptComponent.h"
#include "engine/script/ScriptGraph.h"
#include "engine/script/ScriptNodeTypes.h"
#include "engine/script/ScriptTypeRegistry.h"
#include "engine/script/ScriptValueTypes.h"

namespace Kiv
{
void NodeScriptManager::Register(NodeScriptComponent* component)
{
    if (component == nullptr || component->GetGraph() == nullptr)
    {
        return;
    }
    components.push_back(component);
    ScriptGraph* graph = component->GetGraph();
    if (graph->HasEntryPoint("TickEvent"))
    {
        tickGraphs.push_back(graph);
    }
    component->AwaitBeginPlay();
    beginPlayQueue.push_back(component);
}

void NodeScriptManager::Unregister(NodeScriptComponent* component)
{
    if (component == nullptr)
    {
        return;
    }
    std::erase(components, component);
    // The component must still hold its graph here, as this pointer is what finds the entry in
    // tickGraphs.
    ScriptGraph* graph = component->GetGraph();
    std::erase(tickGraphs, graph);
    std::erase(beginPlayQueue, component);
}

void NodeScriptManager::Tick(float deltaSeconds)
{
    while (!beginPlayQueue.empty())
    {
        NodeScriptComponent* component = beginPlayQueue.front();
        // Taken out before its script runs. A component registered during a BeginPlay joins the
        // queue and is started in this same tick.
        beginPlayQueue.pop_front();
        component->BeginPlay();
    }
    // Delay and Timeline resumptions their workers posted since the last tick.
    LatentResumeQueue::Get().RunPending();
    SetScriptArg<float>(arguments, "Delta Time", deltaSeconds);
    for (ScriptGraph* graph : tickGraphs)
    {
        if (graph != nullptr)
        {
            graph->CallEntryPoint("TickEvent", &arguments);
        }
    }
}

void NodeScriptManager::Clear()
{
    for (NodeScriptComponent* component : components)
    {
        ScriptGraph* graph = component->GetGraph();
        // The order matters: stop the graph, wait until it no longer runs, and only then clear the
        // handles, so that they do not vanish under a running graph. Register lets in no component
        // without a graph, so the pointer is not checked.
        graph->StopGraph();
        while (graph->IsRunning())
        {
        }
        graph->ClearLatentHandles();
    }
    components.clear();
    tickGraphs.clear();
    beginPlayQueue.clear();
}

void NodeScriptManager::RegisterScriptTypes()
{
    ScriptTypeRegistry& registry = ScriptTypeRegistry::Get();
    RegisterScriptValueTypes(registry);
    RegisterScriptNodeTypes(registry);
}
}  // namespace Kiv
