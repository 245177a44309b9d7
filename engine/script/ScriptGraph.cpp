/*
 * Runs a node graph with a stack of active frames and a queue of waiting ones. CallEntryPoint and
 * ResumeLatent put arguments on a node's output pins, queue a frame and, when no run is in
 * progress, start RunGraph. RunGraph enters the top node and lets its result decide what is pushed
 * next, while GetPinValue finds data by going back along an edge to its source. The recursive lock
 * lets a node fire, stop or release from within its own run, whereas other threads wait for that
 * run to end.
 */
#include "engine/script/ScriptGraph.h"

#include <fmt/format.h>

#include <cstdio>
#include <exception>

#include "engine/script/ScriptGraphEventNode.h"

namespace
{
// Script messages are whole lines on standard output.
void WriteLine(const std::string& text)
{
    std::fputs((text + "\n").c_str(), stdout);
    std::fflush(stdout);
}
}  // namespace

ScriptGraph::~ScriptGraph()
{
    {
        // Owners stop the graph and clear its handles before destroying it; doing it here as well means
        // a worker that still resumes meanwhile finds no handle and never reaches the nodes below.
        std::lock_guard guard(lock);
        stopped = true;
        abort = true;
        handleToNode.clear();
        nodeToHandle.clear();
    }
    // Nodes go first, while the lock and the handle maps still exist: a latent node may release its
    // handle, or detach its workers, while it is destroyed.
    pinIndex.clear();
    nodes.clear();
}

// The edge itself stays in the map and in the other pin's list, with a null pointer on this side.
// GetPinValue and FollowExit therefore check the edge's pin pointer before using it.
void ScriptGraph::ForgetPin(const ScriptGraphPin& pin)
{
    pinIndex.erase(pin.GetId());
    for (std::int32_t edgeId : pin.GetEdges())
    {
        if (const auto it = edges.find(edgeId); it != edges.end())
        {
            it->second.DetachPin(pin);
        }
    }
}

ScriptGraphNode* ScriptGraph::FindNode(std::int32_t nodeId) const
{
    const auto it = nodes.find(nodeId);
    return it == nodes.end() ? nullptr : it->second.get();
}

ScriptGraphPin* ScriptGraph::FindPin(std::int32_t pinId) const
{
    const auto it = pinIndex.find(pinId);
    return it == pinIndex.end() ? nullptr : it->second;
}

const ScriptGraphEdge* ScriptGraph::FindEdge(std::int32_t edgeId) const
{
    const auto it = edges.find(edgeId);
    return it == edges.end() ? nullptr : &it->second;
}

ScriptGraphVariable* ScriptGraph::FindVariable(std::string_view name)
{
    const auto it = variables.find(name);
    return it == variables.end() ? nullptr : &it->second;
}

// Inside a run the same thread can take the lock again and sees true.
bool ScriptGraph::IsRunning()
{
    std::lock_guard guard(lock);
    return running.load();
}

// A node that calls this during a run re-enters the lock, and RunGraph sees abort before it enters
// the next node. A call from another thread gets the lock only after the current run.
void ScriptGraph::StopGraph()
{
    std::lock_guard guard(lock);
    stopped = true;
    abort = true;
    running = false;
}

// nextHandle is not reset, so a worker that still holds an old handle does not hit a newly issued
// one by having the same number.
void ScriptGraph::ClearLatentHandles()
{
    std::lock_guard guard(lock);
    handleToNode.clear();
    nodeToHandle.clear();
    for (auto& [name, variable] : variables)
    {
        variable.ResetToDefault();
    }
}

bool ScriptGraph::ReleaseLatentHandle(std::uint32_t handle)
{
    std::lock_guard guard(lock);
    const auto it = handleToNode.find(handle);
    if (it == handleToNode.end())
    {
        return false;
    }
    // The node id is read from the entry before that entry is erased; the two maps must stay
    // mirror images of each other.
    nodeToHandle.erase(it->second);
    handleToNode.erase(it);
    return true;
}

// Arguments gather on the event: names absent from this call keep the value an earlier call left.
void ScriptGraph::MergeArguments(ScriptGraphEventNode& event, const ScriptArgs& args)
{
    ScriptArgs& kept = event.GetArgs();
    for (const auto& [name, value] : args)
    {
        if (value.GetType() == nullptr)
        {
            continue;  // a moved-from argument carries nothing
        }
        auto it = kept.find(name);
        if (it == kept.end())
        {
            it = kept.emplace(name, ScriptValue(value.GetType()->type)).first;
        }
        if (!value.CopyTo(it->second) && value.GetType()->IsConcrete())
        {
            // The latest call's argument wins, also when an earlier call brought another type.
            it->second = ScriptValue(value.GetType()->type);
            value.CopyTo(it->second);
        }
    }
}

// True means that the event was run or queued, not that its nodes succeeded; a failing node is
// only reported by RunGraph.
bool ScriptGraph::CallEntryPoint(std::string_view name, const ScriptArgs* args)
{
    std::lock_guard guard(lock);
    const auto entry = entryPoints.find(name);
    if (entry == entryPoints.end())
    {
        WriteLine(fmt::format("The entry point {} was not found in the graph!", name));
        return false;
    }
    auto* event = dynamic_cast<ScriptGraphEventNode*>(FindNode(entry->second));
    if (event == nullptr)
    {
        return false;
    }
    if (args != nullptr && !abort)
    {
        MergeArguments(*event, *args);
        for (auto& [pinId, pin] : event->GetPins())
        {
            if (abort)
            {
                return false;
            }
            if (!pin.IsOutput())
            {
                continue;
            }
            const auto argument = args->find(pin.GetName());
            if (argument == args->end())
            {
                continue;
            }
            // A mismatch is reported but does not stop the event; the pin is left as it was.
            if (argument->second.GetType() != nullptr && !argument->second.CopyTo(pin.GetValue()))
            {
                WriteLine(
                    fmt::format("Pin {} was found on the event {} but the pin types do not match! Argument "
                                "type is {} while "
                                "Pin type is {}.",
                                pin.GetName(), event->GetName(), argument->second.GetType()->name,
                                pin.GetValueType()->name));
            }
        }
    }
    // Entry pin 0 stands for no pin, as an event is not entered through an exec link, and -1 marks
    // that no exit has been taken.
    pendingFrames.push_back(ExecFrame{event, ExecFrameState::New, 0, -1});
    if (running)
    {
        return true;  // a node of the run in progress fired it: the run takes the frame later
    }
    // A run that failed or was aborted leaves its frames on the stack, and they must not continue
    // under this event.
    activeFrames.clear();
    if (abort)
    {
        return false;
    }
    RunGraph();
    return true;
}

// The handle is not used up here, so a node can be resumed again with it until it is released,
// replaced or cleared.
void ScriptGraph::ResumeLatent(std::uint32_t handle, const ScriptArgs* args)
{
    std::lock_guard guard(lock);
    const auto it = handleToNode.find(handle);
    if (it == handleToNode.end())
    {
        return;
    }
    ScriptGraphNode* node = FindNode(it->second);
    if (node == nullptr)
    {
        return;
    }
    if (args != nullptr)
    {
        for (auto& [pinId, pin] : node->GetPins())
        {
            if (!pin.IsOutput())
            {
                continue;
            }
            const auto argument = args->find(pin.GetName());
            if (argument != args->end())
            {
                // Unlike in CallEntryPoint, an argument that does not fit its pin is passed over
                // without a message.
                argument->second.CopyTo(pin.GetValue());
            }
        }
    }
    // The Resume state makes RunGraph enter the node with resumed set and without issuing a new
    // handle.
    pendingFrames.push_back(ExecFrame{node, ExecFrameState::Resume, 0, -1});
    if (!running)
    {
        activeFrames.clear();
        if (!abort && !stopped)
        {
            RunGraph();
        }
    }
}

ScriptGraphPin* ScriptGraph::GetPinValue(std::int32_t pinId)
{
    ScriptGraphPin* pin = FindPin(pinId);
    return pin == nullptr ? nullptr : GetPinValue(*pin);
}

// An unlinked pin supplies its own value. A source with exec pins is not run here; its output pin
// is returned with whatever it holds. Null means that the link has no source pin or that the pure
// source failed.
ScriptGraphPin* ScriptGraph::GetPinValue(const ScriptGraphPin& pin)
{
    if (!pin.HasEdges())
    {
        return const_cast<ScriptGraphPin*>(&pin);
    }
    // The first edge is enough for an input, because LinkPins removes a data input's old link
    // before adding another.
    const ScriptGraphEdge* edge = FindEdge(pin.GetEdges().front());
    ScriptGraphPin* source = edge == nullptr ? nullptr : edge->GetOutputPin();
    if (source == nullptr)
    {
        return nullptr;
    }
    ScriptGraphNode* sourceNode = source->GetOwner();
    if (!sourceNode->HasExecPins())
    {
        // A pure node runs again on every read; nothing is cached.
        NodeResult result;
        sourceNode->Execute(result, 0, false);
        if (result.kind == NodeResultKind::Error)
        {
            return nullptr;
        }
    }
    return source;
}

// A node has at most one live handle. If node 7 holds handle 3 and is entered anew, it may get
// handle 4, and a late ResumeLatent(3) then finds nothing.
void ScriptGraph::IssueLatentHandle(ScriptGraphNode& node)
{
    const std::int32_t nodeId = node.GetId();
    if (const auto old = nodeToHandle.find(nodeId); old != nodeToHandle.end())
    {
        handleToNode.erase(old->second);
        nodeToHandle.erase(old);
    }
    const std::uint32_t handle = nextHandle++;
    handleToNode.emplace(handle, nodeId);
    nodeToHandle.emplace(nodeId, handle);
    node.SetLatentHandle(handle);
}

// The push may reallocate activeFrames, so frame must not be used after it; that is why the exit
// pin is stored first and callers set the state before calling.
bool ScriptGraph::FollowExit(ExecFrame& frame, std::int32_t pinId)
{
    ScriptGraphPin* pin = FindPin(pinId);
    if (pin == nullptr || !pin->IsExec())
    {
        return false;
    }
    frame.exitPinId = pinId;
    if (!pin->HasEdges())
    {
        return true;  // the branch ends here
    }
    // LinkPins keeps a single edge on an exec output, so the first is the only one to follow.
    const ScriptGraphEdge* edge = FindEdge(pin->GetEdges().front());
    ScriptGraphPin* input = edge == nullptr ? nullptr : edge->GetInputPin();
    if (input != nullptr)
    {
        activeFrames.push_back(ExecFrame{input->GetOwner(), ExecFrameState::New, input->GetId(), -1});
    }
    return true;
}

// A frame stays on the stack beneath whatever it started. For a chain A, B, C each finishes and
// pushes the next, and the three Done frames are then popped in reverse. A While node is left in
// the Resume state under its body, so when the body's frames are gone it is on top again and
// re-reads its condition.
void ScriptGraph::RunGraph()
{
    if (abort || running)
    {
        return;
    }
    running = true;
    bool failed = false;
    std::string error;

    while (!pendingFrames.empty() && !failed && !abort)
    {
        // Waiting frames are taken in the order they were queued, each only after the previous
        // one's whole stack has emptied.
        activeFrames.push_back(pendingFrames.front());
        pendingFrames.pop_front();

        while (!activeFrames.empty() && !failed)
        {
            if (abort)
            {
                return;  // StopGraph already cleared running
            }
            // The index stays valid when the vector grows, which the reference below does not.
            const std::size_t top = activeFrames.size() - 1;
            ExecFrame& frame = activeFrames[top];
            if (frame.state == ExecFrameState::Done || frame.state == ExecFrameState::Calling)
            {
                // A calling frame is back on top once the called event's branch has ended: it is done too.
                activeFrames.pop_back();
                continue;
            }
            if (frame.state == ExecFrameState::Failed)
            {
                failed = true;
                error = std::string(frame.node->GetErrorMessage());
                continue;
            }

            ScriptGraphNode& node = *frame.node;
            const bool resumed = frame.state == ExecFrameState::Resume;
            if (!resumed && node.HasFlag(NodeFlags::Latent))
            {
                // The handle is issued before the node is entered, so it is already there for any
                // work the node starts.
                IssueLatentHandle(node);
            }
            NodeResult result;
            try
            {
                node.Enter(result, frame.entryPinId, resumed);
            }
            catch (const std::exception& e)
            {
                // A node that throws (a look-up of a pin it does not have, say) fails like any other, so
                // the run ends cleanly and no exception leaves a latent worker's thread.
                node.Fail(result, e.what());
            }

            // Nested fires only queue, but index again: the stack may have been reallocated meanwhile.
            ExecFrame& current = activeFrames[top];
            switch (result.kind)
            {
                case NodeResultKind::Finished:
                    current.state = ExecFrameState::Done;
                    // An id of 0 or less is a valid way to finish: nothing is pushed and control
                    // falls back to the frame beneath.
                    if (result.id > 0 && !FollowExit(current, result.id))
                    {
                        failed = true;
                        error = "Node did not return a valid Exec pin when signalling Finished!";
                    }
                    break;
                case NodeResultKind::InProgress:
                    current.state = ExecFrameState::Resume;
                    // Here an exit is required, unlike for Finished. Without a branch above it the
                    // frame would be entered again at once.
                    if (!FollowExit(current, result.id))
                    {
                        failed = true;
                        error =
                            "Node did not return an Exec pin when signalling In Progress or did so on a "
                            "non-existent "
                            "pin!";
                    }
                    break;
                case NodeResultKind::Call:
                {
                    current.state = ExecFrameState::Calling;
                    // For a Call, id names a node rather than a pin. Kinds 0 and 1 are accepted, 1
                    // being the custom event.
                    ScriptGraphNode* called = FindNode(result.id);
                    if (called == nullptr || (called->GetNodeKind() != 0 && called->GetNodeKind() != 1))
                    {
                        failed = true;
                        error = "Could not find the node you wish to Call or the node is not an Event!";
                    }
                    else
                    {
                        activeFrames.push_back(ExecFrame{called, ExecFrameState::New, 0, -1});
                    }
                    break;
                }
                case NodeResultKind::Error:
                    current.state = ExecFrameState::Failed;
                    failed = true;
                    error = std::string(node.GetErrorMessage());
                    break;
            }
        }
    }

    if (failed)
    {
        WriteLine("ERROR: " + error);
    }
    // Cleared after a failure as well, so the next event or resume can start a run.
    running = false;
}
