#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/script/ExecFrame.h"
#include "engine/script/NodeGraphObject.h"
#include "engine/script/ScriptArgs.h"
#include "engine/script/ScriptGraphEdge.h"
#include "engine/script/ScriptGraphNode.h"
#include "engine/script/ScriptGraphVariable.h"
#include "engine/script/StringHash.h"

class Actor;
class ScriptGraphEventNode;

// A script graph: its nodes, pins, edges, variables and entry points (built through ScriptGraphEditor),
// and the executor that runs it. One recursive lock is held for a whole run and taken by the operations
// that fire, resume, stop or clear the graph or release a latent handle; look-ups and building take none.
class ScriptGraph : public NodeGraphObject
{
public:
    using NodeMap = std::unordered_map<std::int32_t, std::unique_ptr<ScriptGraphNode>>;
    using EntryPointMap =
        std::unordered_map<std::string, std::int32_t, Kiv::Script::StringHash, std::equal_to<>>;
    using VariableMap =
        std::unordered_map<std::string, ScriptGraphVariable, Kiv::Script::StringHash, std::equal_to<>>;

    ScriptGraph() = default;
    ~ScriptGraph() override;

    // Fires the event node registered under name. False when there is no such entry point or the graph
    // was found stopped; args may be null.
    bool CallEntryPoint(std::string_view name, const ScriptArgs* args);
    // Enters again the latent node holding the handle (the latent nodes' workers have the main thread do
    // it); unknown handles are ignored. args may be null.
    void ResumeLatent(std::uint32_t handle, const ScriptArgs* args);
    // The pin holding the value that feeds the given pin, or null when its pure source node failed.
    ScriptGraphPin* GetPinValue(std::int32_t pinId);
    ScriptGraphPin* GetPinValue(const ScriptGraphPin& pin);

    bool HasEntryPoint(std::string_view name) const { return entryPoints.find(name) != entryPoints.end(); }
    // Waits for a run in progress on another thread.
    bool IsRunning();
    bool IsStopped() const { return stopped.load() || abort.load(); }
    // Final: the graph never runs again.
    void StopGraph();
    // Forgets every issued handle and resets every variable to its default.
    void ClearLatentHandles();
    bool ReleaseLatentHandle(std::uint32_t handle);

    void SetOwner(Actor* actor) { owner = actor; }
    Actor* GetOwner() const { return owner; }

    // Called by a node that drops one of its pins, so neither the pin index nor an edge keeps a pointer
    // to a destroyed pin.
    void ForgetPin(const ScriptGraphPin& pin);

    // Model access.
    ScriptGraphNode* FindNode(std::int32_t nodeId) const;
    ScriptGraphPin* FindPin(std::int32_t pinId) const;
    const ScriptGraphEdge* FindEdge(std::int32_t edgeId) const;
    ScriptGraphVariable* FindVariable(std::string_view name);
    const NodeMap& GetNodes() const { return nodes; }
    const EntryPointMap& GetEntryPoints() const { return entryPoints; }
    const VariableMap& GetVariables() const { return variables; }
    const std::unordered_map<std::int32_t, ScriptGraphEdge>& GetEdges() const { return edges; }

private:
    friend class ScriptGraphEditor;

    // The main loop; called with the lock held.
    void RunGraph();
    void IssueLatentHandle(ScriptGraphNode& node);
    // Checks a Finished or InProgress exit and pushes the node behind it; false when the pin is no exec pin.
    bool FollowExit(ExecFrame& frame, std::int32_t pinId);
    void MergeArguments(ScriptGraphEventNode& event, const ScriptArgs& args);

    // Model.
    EntryPointMap entryPoints;
    NodeMap nodes;
    std::unordered_map<std::int32_t, ScriptGraphPin*> pinIndex;
    std::unordered_map<std::int32_t, ScriptGraphEdge> edges;
    VariableMap variables;

    // Execution state.
    Actor* owner = nullptr;
    std::recursive_mutex lock;
    std::atomic<bool> running{false};
    std::vector<ExecFrame> activeFrames;  // a stack: the back is the top
    std::deque<ExecFrame> pendingFrames;
    std::unordered_map<std::uint32_t, std::int32_t> handleToNode;
    std::unordered_map<std::int32_t, std::uint32_t> nodeToHandle;
    std::uint32_t nextHandle = 1;
    std::atomic<bool> stopped{false};
    std::atomic<bool> abort{false};
};
