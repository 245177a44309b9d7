#pragma once
#include <atomic>
#include <cstdint>
#include <memory>

#include "engine/script/ScriptGraphNode.h"

class LatentResumeLink;
class LatentWorkerToken;

// Leaves through "Output" at once and, "Delay" whole seconds later, has the graph resumed at the node to
// leave through "On Finished"; with "Repeat" it keeps doing so every "Delay" seconds while "Repeat" reads
// true. A worker thread keeps the time and hands each resumption to the main thread (the node-script
// manager's tick). One worker per node at a time.
class SGNode_DelayNode : public ScriptGraphNode
{
public:
    SGNode_DelayNode();
    // Detaches the worker's link: a sleeping worker wakes and ends without touching the node again.
    ~SGNode_DelayNode() override;

    std::string_view GetName() const override { return "Delay"; }
    std::string_view GetCategory() const override { return "Latent Nodes"; }
    void Enter(NodeResult& result, std::int32_t entryPinId, bool resumed) override;

    bool IsWorkerRunning() const;

private:
    // What the node and its worker share; the worker holds it, never the node.
    struct WorkerState
    {
        std::atomic<bool> repeat{false};
        std::atomic<std::uint32_t> handle{0};
        std::atomic<bool> workerRunning{false};
    };

    static void RunWorker(std::shared_ptr<LatentResumeLink> link, std::shared_ptr<WorkerState> state,
                          std::int32_t delaySeconds, LatentWorkerToken token);

    std::shared_ptr<WorkerState> state = std::make_shared<WorkerState>();
    std::shared_ptr<LatentResumeLink> link;
    std::int32_t delay = 0;
};
