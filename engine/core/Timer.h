#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>

namespace Kiv
{
// The frame timer. Advanced once a frame on the main thread; its values are atomics because the
// level-loading thread and script workers read them.
class Timer
{
public:
    using Clock = std::chrono::steady_clock;

    Timer();
    explicit Timer(Clock::time_point start);

    void Update();
    // The same step with a given clock reading (tests drive the timer with this).
    void Update(Clock::time_point now);
    // A step of exactly that frame time, whatever the clock says (tests set the frame time with it).
    void Advance(float frameSeconds);

    float GetDeltaTime() const { return deltaSeconds.load(std::memory_order_relaxed); }
    double GetTotalTime() const { return totalSeconds.load(std::memory_order_relaxed); }
    std::uint64_t GetFrameCount() const { return frameCount.load(std::memory_order_relaxed); }

private:
    std::atomic<float> deltaSeconds{0.0f};
    std::atomic<double> totalSeconds{0.0};
    std::atomic<std::uint64_t> frameCount{0};
    Clock::time_point lastTick;
};
}  // namespace Kiv
