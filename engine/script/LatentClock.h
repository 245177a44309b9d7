#pragma once
#include <chrono>

// What the waits of latent nodes' workers (Delay, Timeline) are measured on. The engine measures them on
// the steady clock and installs none; a test installs a clock that it advances itself
// (LatentResumeLink::SetClock), so that a wait ends when the test says, however slow the machine.
class LatentClock
{
public:
    using Duration = std::chrono::steady_clock::duration;
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~LatentClock() = default;
    // The clock's time; any thread may ask.
    virtual TimePoint Now() = 0;
    // Called on the worker's thread when a wait of that length begins (its end is fixed from Now()).
    virtual void OnWaitBegun(Duration length) = 0;
};
