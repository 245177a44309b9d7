/*
 * Carries a latent worker's request to the main thread and the answer back. Resume posts a ticket
 * and sleeps, RunResumption runs the graph and marks the ticket completed, and Detach cuts both
 * sides off. One mutex guards the graph pointer, the tickets and the count of resumptions in
 * progress, and one condition variable serves all the waits, so each wait rechecks its own
 * condition.
 */
#include "engine/script/LatentResumeLink.h"

#include <atomic>

#include "engine/script/LatentClock.h"
#include "engine/script/LatentResumeQueue.h"
#include "engine/script/ScriptGraph.h"

namespace
{
std::atomic<LatentClock*> installedClock{nullptr};
// How often a wait on an installed clock looks at it again (the clock tells no one when it moves).
constexpr std::chrono::milliseconds DrivenClockPoll{1};
}  // namespace

bool LatentResumeLink::Resume(std::uint32_t handle)
{
    std::unique_lock guard(mutex);
    if (graph == nullptr || graph->IsStopped())
    {
        return false;
    }
    const std::uint64_t ticket = ++posted;
    // Posted with this mutex held, so the link's tickets enter the queue in order. The queue
    // releases its own lock before it calls RunResumption, so the two locks are never taken in the
    // opposite order.
    LatentResumeQueue::Get().Post(shared_from_this(), handle, ticket);
    changed.wait(guard, [this, ticket] { return graph == nullptr || completed >= ticket; });
    return graph != nullptr && completed == ticket && lastRan;
}

void LatentResumeLink::RunResumption(std::uint32_t handle, std::uint64_t ticket)
{
    ScriptGraph* target = nullptr;
    {
        std::lock_guard guard(mutex);
        if (graph == nullptr || graph->IsStopped())
        {
            completed = ticket;
            lastRan = false;
            changed.notify_all();
            return;
        }
        target = graph;
        // Counted before the mutex is released, so that Detach waits for this graph call although
        // ResumeLatent runs without the lock.
        ++resumptionsInProgress;
    }
    target->ResumeLatent(handle, nullptr);
    {
        std::lock_guard guard(mutex);
        --resumptionsInProgress;
        completed = ticket;
        lastRan = true;
    }
    changed.notify_all();
}

bool LatentResumeLink::WaitFor(std::chrono::steady_clock::duration duration)
{
    std::unique_lock guard(mutex);
    LatentClock* clock = installedClock.load(std::memory_order_acquire);
    if (clock == nullptr || graph == nullptr)
    {
        changed.wait_for(guard, duration, [this] { return graph == nullptr; });
        return graph != nullptr;
    }
    // The end is fixed before the clock hears of the wait: at 10 s with a duration of 2 s it is 12
    // s, even if the clock moves inside OnWaitBegun. The link's mutex is held during these calls,
    // so a clock must not call back into the link from them.
    const LatentClock::TimePoint end = clock->Now() + duration;
    clock->OnWaitBegun(duration);
    while (graph != nullptr && clock->Now() < end)
    {
        changed.wait_for(guard, DrivenClockPoll);
    }
    return graph != nullptr;
}

void LatentResumeLink::SetClock(LatentClock* clock)
{
    installedClock.store(clock, std::memory_order_release);
}

void LatentResumeLink::Detach()
{
    std::unique_lock guard(mutex);
    graph = nullptr;
    changed.notify_all();
    changed.wait(guard, [this] { return resumptionsInProgress == 0; });
}

bool LatentResumeLink::IsAttached()
{
    std::lock_guard guard(mutex);
    return graph != nullptr;
}
