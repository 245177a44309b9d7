#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

class LatentClock;
class ScriptGraph;

// The road from a latent node's worker threads back into its graph. A worker never runs the graph: it
// hands the resumption to the main thread (through LatentResumeQueue, which the node-script manager's tick
// drains) and waits until it has run there. The node and its workers share the link; the node detaches it
// when it is destroyed, which ends the workers' waits and waits for any resumption in progress, so a
// worker never touches a node or graph that is gone. Detach must not be called with the graph's lock held
// (node destructors are not).
class LatentResumeLink : public std::enable_shared_from_this<LatentResumeLink>
{
public:
    explicit LatentResumeLink(ScriptGraph& graph) : graph(&graph) {}

    static std::shared_ptr<LatentResumeLink> Create(ScriptGraph& graph)
    {
        return std::make_shared<LatentResumeLink>(graph);
    }

    // Worker side: queues the resumption for the main thread and waits until it ran there (true), or was
    // dropped because the link was detached or the graph stopped (false).
    bool Resume(std::uint32_t handle);
    // Main-thread side, called by the queue: resumes the graph at the handle unless detached or stopped.
    void RunResumption(std::uint32_t handle, std::uint64_t ticket);
    // Sleeps for the duration unless detached first; true when still attached afterwards. With a clock
    // installed the duration passes on that clock (which it polls while it waits).
    bool WaitFor(std::chrono::steady_clock::duration duration);
    // Tests only: measures the waits that begin from now on on the clock (null: the steady clock again). The
    // clock must outlive every wait begun on it.
    static void SetClock(LatentClock* clock);
    // Ends every wait and returns once no resumption is in progress; later resumptions do nothing.
    void Detach();
    bool IsAttached();

private:
    std::mutex mutex;
    std::condition_variable changed;
    ScriptGraph* graph;
    int resumptionsInProgress = 0;
    std::uint64_t posted = 0;
    std::uint64_t completed = 0;  // the last ticket the main thread dealt with
    bool lastRan = false;
};
