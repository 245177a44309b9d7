/*
 * Measures the time between updates on the steady clock and publishes it as delta, total and frame
 * count.
 */
#include "engine/core/Timer.h"

namespace Kiv
{
Timer::Timer() : Timer(Clock::now()) {}

Timer::Timer(Clock::time_point start) : lastTick(start) {}

void Timer::Update()
{
    Update(Clock::now());
}

void Timer::Update(Clock::time_point now)
{
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(now - lastTick).count();
    Advance(static_cast<float>(nanoseconds) / 1e9f);
    lastTick = now;
}

void Timer::Advance(float frameSeconds)
{
    deltaSeconds.store(frameSeconds, std::memory_order_relaxed);
    // A separate load and store is enough only while a single thread advances the timer; a second
    // writer could lose time.
    totalSeconds.store(totalSeconds.load(std::memory_order_relaxed) + static_cast<double>(frameSeconds),
                       std::memory_order_relaxed);
    frameCount.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace Kiv
