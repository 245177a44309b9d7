#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

class ScriptGraph;

// The road from a latent node's worker threads back into its graph. The node and its workers share the
// link; the node detaches it when it is destroyed, which ends the workers' waits and waits for any
// resumption in progress, so a worker never touches a node or graph that is gone. The link's own lock is
// never held while the graph runs, so a node may use the link from inside a run; Detach must not be
// called with the graph's lock held (node destructors are not).
class LatentResumeLink
{
public:
    explicit LatentResumeLink(ScriptGraph& graph) : graph(&graph) {}

    static std::shared_ptr<LatentResumeLink> Create(ScriptGraph& graph)
    {
        return std::make_shared<LatentResumeLink>(graph);
    }

    // Resumes the graph at the handle; false when detached or the graph is stopped.
    bool Resume(std::uint32_t handle);
    // Sleeps for the duration unless detached first; true when still attached afterwards.
    bool WaitFor(std::chrono::steady_clock::duration duration);
    // Ends every wait and returns once no resumption is in progress; later resumptions do nothing.
    void Detach();
    bool IsAttached();

private:
    std::mutex mutex;
    std::condition_variable changed;
    ScriptGraph* graph;
    int resumptionsInProgress = 0;
};
