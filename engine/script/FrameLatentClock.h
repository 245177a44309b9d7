#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

#include "engine/script/LatentClock.h"

// The latent workers' clock in a run with a fixed frame time: it stands still within a frame and moves by the
// frame time once a frame, from the main loop, so that a Delay or a Timeline lasts a number of frames, not of
// seconds on the wall. The frames also wait for the workers, so that a worker never reads its node while a
// graph runs: the clock moves only once every worker waits (on the clock, for an end still ahead, or for the
// main thread), and the frame goes on only once every wait that the move ended has been acted on (the
// resumption handed to the main thread, or the next wait begun). The thread that lets a worker go in
// between (starts it, or runs its resumption) waits for it in the same way (AwaitWorkers). So the workers do
// the same at the same frames on a fast and on a slow machine.
class FrameLatentClock final : public LatentClock
{
public:
    explicit FrameLatentClock(Duration frame);

    TimePoint Now() override;
    void OnWaitBegun(TimePoint end, Duration length, std::condition_variable& wake) override;
    void OnWaitEnded(TimePoint end, std::condition_variable& wake) override;
    void OnWorkerStarting() override;
    void OnWorkerEnded() override;
    void OnHandedOver() override;
    void OnTakenBack() override;
    void AwaitWorkers() override;

    // Main thread, once a frame: once the workers all wait, moves the clock by the frame, wakes the waits it
    // ended and returns once each of those workers has gone on to its next wait or ended.
    void Advance();
    Duration GetFrame() const { return frame; }
    // The workers that started on the clock and have not ended.
    std::size_t GetWorkerCount();

private:
    struct Wait
    {
        TimePoint end;
        std::condition_variable* wake;
    };

    // Whether no worker goes on by itself; under the mutex.
    bool Settled() const;

    const Duration frame;
    std::atomic<Duration::rep> now{0};
    std::mutex mutex;
    std::condition_variable workersMoved;
    // Workers going on by themselves: started, woken, or given back by the main thread, and not yet waiting
    // again or ended.
    long running = 0;
    std::size_t workers = 0;
    std::vector<Wait> waits;
};
