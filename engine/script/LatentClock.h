#pragma once
#include <chrono>
#include <condition_variable>

// What the waits of latent nodes' workers (Delay, Timeline) are measured on. Without a clock installed they
// are measured on the steady clock. A test installs a clock that it advances itself, and a run with a fixed
// frame time installs one that the frames advance (FrameLatentClock, through LatentResumeLink::SetClock), so
// that a wait ends when the test or the frames say, however slow the machine.
class LatentClock
{
public:
    using Duration = std::chrono::steady_clock::duration;
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~LatentClock() = default;

    // Seconds as a wait's length: the same seconds always give the same length, so a wait of one frame time
    // ends exactly when a clock moved by that frame time has moved once.
    static Duration Seconds(float seconds)
    {
        return std::chrono::duration_cast<Duration>(std::chrono::duration<float>(seconds));
    }

    // The clock's time; any thread may ask.
    virtual TimePoint Now() = 0;
    // Called on the worker's thread when a wait begins: its end (fixed from Now()), its length, and the
    // condition variable the worker waits on, which the clock may notify when it moves.
    virtual void OnWaitBegun(TimePoint end, Duration length, std::condition_variable& wake) = 0;

    // The workers' other moves, which a clock that the frames wait for follows (FrameLatentClock); the base
    // ignores them. Each is paired with its opposite on the same clock.
    // The wait begun with OnWaitBegun is over (its end came, or its link was detached).
    virtual void OnWaitEnded(TimePoint /*end*/, std::condition_variable& /*wake*/) {}
    // A worker is about to start (on the thread that starts it) / has ended (the last thing on its thread).
    virtual void OnWorkerStarting() {}
    virtual void OnWorkerEnded() {}
    // A worker has handed a resumption to the main thread and waits for it / the main thread has run or
    // dropped it, or the link was detached, and the worker goes on.
    virtual void OnHandedOver() {}
    virtual void OnTakenBack() {}
    // Returns once no worker goes on by itself: each one waits on the clock for an end still ahead, or for
    // the main thread. The base returns at once.
    virtual void AwaitWorkers() {}
};
