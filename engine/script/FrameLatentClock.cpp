#include "engine/script/FrameLatentClock.h"

#include <algorithm>

#include "engine/core/Logging.h"

namespace
{
// A worker goes on to its next wait within microseconds; one that has not after this long is stuck, and the
// frame goes on without it rather than hang the game.
constexpr std::chrono::seconds GiveUp{60};
}  // namespace

FrameLatentClock::FrameLatentClock(Duration frame) : frame(frame)
{
    waits.reserve(16);
}

LatentClock::TimePoint FrameLatentClock::Now()
{
    return TimePoint(Duration(now.load(std::memory_order_acquire)));
}

void FrameLatentClock::OnWaitBegun(TimePoint end, Duration /*length*/, std::condition_variable& wake)
{
    {
        std::lock_guard lock(mutex);
        waits.push_back(Wait{end, &wake});
        --running;
    }
    workersMoved.notify_all();
}

void FrameLatentClock::OnWaitEnded(TimePoint end, std::condition_variable& wake)
{
    std::lock_guard lock(mutex);
    const auto found = std::find_if(waits.begin(), waits.end(),
                                    [&](const Wait& wait) { return wait.wake == &wake && wait.end == end; });
    if (found != waits.end())
    {
        waits.erase(found);
    }
    ++running;
}

void FrameLatentClock::OnWorkerStarting()
{
    std::lock_guard lock(mutex);
    ++workers;
    ++running;
}

void FrameLatentClock::OnWorkerEnded()
{
    // Notified under the lock: once a thread has seen the worker's end, the worker no longer touches the
    // clock, which may then go.
    std::lock_guard lock(mutex);
    --workers;
    --running;
    workersMoved.notify_all();
}

void FrameLatentClock::OnHandedOver()
{
    {
        std::lock_guard lock(mutex);
        --running;
    }
    workersMoved.notify_all();
}

void FrameLatentClock::OnTakenBack()
{
    std::lock_guard lock(mutex);
    ++running;
}

bool FrameLatentClock::Settled() const
{
    // Below zero only for a worker that began before the clock was installed: it is not waited for.
    if (running > 0)
    {
        return false;
    }
    const TimePoint at(Duration(now.load(std::memory_order_relaxed)));
    return std::none_of(waits.begin(), waits.end(), [at](const Wait& wait) { return wait.end <= at; });
}

void FrameLatentClock::AwaitWorkers()
{
    std::unique_lock lock(mutex);
    if (!workersMoved.wait_for(lock, GiveUp, [this] { return Settled(); }))
    {
        KIV_LOG_ERROR(
            "Latent workers did not go on to their next wait in {} s; the frame goes on without them",
            GiveUp.count());
    }
}

void FrameLatentClock::Advance()
{
    AwaitWorkers();
    {
        std::lock_guard lock(mutex);
        const Duration::rep moved = now.load(std::memory_order_relaxed) + frame.count();
        now.store(moved, std::memory_order_release);
        // A woken wait sees the new time at once; one that looked just before the move sees it at its next
        // poll.
        for (const Wait& wait : waits)
        {
            if (wait.end <= TimePoint(Duration(moved)))
            {
                wait.wake->notify_all();
            }
        }
    }
    AwaitWorkers();
}

std::size_t FrameLatentClock::GetWorkerCount()
{
    std::lock_guard lock(mutex);
    return workers;
}
