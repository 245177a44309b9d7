#include "engine/script/LatentResumeLink.h"

#include <atomic>

#include "engine/script/LatentClock.h"
#include "engine/script/LatentResumeQueue.h"
#include "engine/script/ScriptGraph.h"

namespace
{
std::atomic<LatentClock*> installedClock{nullptr};
// How often a wait on an installed clock looks at it again, in case it moved without waking the wait.
constexpr std::chrono::milliseconds ClockPoll{1};
}  // namespace

bool LatentResumeLink::Resume(std::uint32_t handle)
{
    std::unique_lock guard(mutex);
    if (graph == nullptr || graph->IsStopped())
    {
        return false;
    }
    const std::uint64_t ticket = ++posted;
    LatentResumeQueue::Get().Post(shared_from_this(), handle, ticket);
    // Told once the resumption is posted, so that a thread that waits for the workers finds it in the queue;
    // the main thread takes it back only with the mutex, after this.
    if (LatentClock* clock = installedClock.load(std::memory_order_acquire))
    {
        clock->OnHandedOver();
        handedOverTo = clock;
        handedOverTicket = ticket;
    }
    changed.wait(guard, [this, ticket] { return graph == nullptr || completed >= ticket; });
    TakeBack(ticket);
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
            TakeBack(ticket);
            changed.notify_all();
        }
        else
        {
            target = graph;
            ++resumptionsInProgress;
        }
    }
    if (target != nullptr)
    {
        target->ResumeLatent(handle, nullptr);
        {
            std::lock_guard guard(mutex);
            --resumptionsInProgress;
            completed = ticket;
            lastRan = true;
            TakeBack(ticket);
        }
        changed.notify_all();
    }
    AwaitWorkers();
}

void LatentResumeLink::TakeBack(std::uint64_t ticket)
{
    if (handedOverTo != nullptr && handedOverTicket == ticket)
    {
        handedOverTo->OnTakenBack();
        handedOverTo = nullptr;
    }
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
    const LatentClock::TimePoint end = clock->Now() + duration;
    clock->OnWaitBegun(end, duration, changed);
    while (graph != nullptr && clock->Now() < end)
    {
        changed.wait_for(guard, ClockPoll);
    }
    clock->OnWaitEnded(end, changed);
    return graph != nullptr;
}

void LatentResumeLink::SetClock(LatentClock* clock)
{
    installedClock.store(clock, std::memory_order_release);
}

LatentClock* LatentResumeLink::GetClock()
{
    return installedClock.load(std::memory_order_acquire);
}

void LatentResumeLink::AwaitWorkers()
{
    if (LatentClock* clock = installedClock.load(std::memory_order_acquire))
    {
        clock->AwaitWorkers();
    }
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
