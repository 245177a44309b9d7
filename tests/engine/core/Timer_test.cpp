#include "engine/core/Timer.h"

#include <gtest/gtest.h>

#include "engine/core/Engine.h"

namespace
{
using namespace std::chrono_literals;

TEST(Timer, DeltaTotalAndFrameCountFollowTheClock)
{
    const auto start = Kiv::Timer::Clock::time_point{} + 10s;
    Kiv::Timer timer(start);
    EXPECT_EQ(timer.GetDeltaTime(), 0.0f);
    EXPECT_EQ(timer.GetFrameCount(), 0u);

    timer.Update(start + 50ms);
    EXPECT_FLOAT_EQ(timer.GetDeltaTime(), 0.05f);
    timer.Update(start + 51ms);
    EXPECT_FLOAT_EQ(timer.GetDeltaTime(), 0.001f);
    // The delta is single precision: nanoseconds as float divided by 1e9f.
    timer.Update(start + 51ms + 16666667ns);
    EXPECT_EQ(timer.GetDeltaTime(), static_cast<float>(16666667) / 1e9f);
    EXPECT_EQ(timer.GetFrameCount(), 3u);
    EXPECT_NEAR(timer.GetTotalTime(), 0.051 + 0.016666667, 1e-6);
}

TEST(Timer, EngineTimerIsNullBeforeTheEngineExists)
{
    EXPECT_EQ(Kiv::Engine::GetTimer(), nullptr);
    Kiv::Engine::GetInstance();
    EXPECT_NE(Kiv::Engine::GetTimer(), nullptr);
}
}  // namespace
