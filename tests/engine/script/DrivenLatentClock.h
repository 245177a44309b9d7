#pragma once
// A clock for the latent nodes' workers that the test moves itself: a worker's wait ends when the test has
// advanced the clock past its end, however slow the machine, and the test can tell when a wait has begun
// (so that it advances only a wait whose end is fixed). Waits for the workers give up after a few minutes:
// that is a hang, not a measured window.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

#include "engine/script/LatentClock.h"
#include "engine/script/LatentResumeLink.h"

class DrivenLatentClock final : public LatentClock
{
public:
    // The program's driven clock, installed for the waits that begin from now on. It is never destroyed, not
    // even at exit: a worker of an earlier test may still look at it.
    static DrivenLatentClock& Install()
    {
        static DrivenLatentClock& clock = *new DrivenLatentClock;
        LatentResumeLink::SetClock(&clock);
        return clock;
    }
    // The steady clock again, for the waits that begin from now on.
    static void Uninstall() { LatentResumeLink::SetClock(nullptr); }

    TimePoint Now() override
    {
        std::lock_guard lock(mutex);
        return now;
    }
    void OnWaitBegun(TimePoint /*end*/, Duration length, std::condition_variable& /*wake*/) override
    {
        {
            std::lock_guard lock(mutex);
            waits.push_back(length);
        }
        changed.notify_all();
    }

    void Advance(Duration by)
    {
        std::lock_guard lock(mutex);
        now += by;
    }
    // How many waits began on the clock, and their lengths, in order.
    std::size_t WaitsBegun()
    {
        std::lock_guard lock(mutex);
        return waits.size();
    }
    std::vector<Duration> WaitLengths()
    {
        std::lock_guard lock(mutex);
        return waits;
    }
    // Returns once `count` waits have begun in all; false when they have not after a few minutes. While it
    // waits it calls `meanwhile` (e.g. running the resumptions the workers posted, as the main thread's
    // tick does), when given.
    bool WaitForWaits(std::size_t count, const std::function<void()>& meanwhile = {})
    {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(3);
        std::unique_lock lock(mutex);
        while (waits.size() < count)
        {
            if (std::chrono::steady_clock::now() > giveUp)
            {
                return false;
            }
            if (meanwhile)
            {
                lock.unlock();
                meanwhile();
                lock.lock();
                changed.wait_for(lock, std::chrono::milliseconds(1), [&] { return waits.size() >= count; });
            }
            else
            {
                changed.wait_for(lock, std::chrono::milliseconds(100), [&] { return waits.size() >= count; });
            }
        }
        return true;
    }

private:
    DrivenLatentClock() = default;

    std::mutex mutex;
    std::condition_variable changed;
    TimePoint now = TimePoint{} + std::chrono::hours(1);
    std::vector<Duration> waits;
};
