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
    // In a fresh process: the engine is a process-wide object that other tests create.
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // re-executes the binary: no inherited state
    EXPECT_EXIT(
        {
            const bool nullBefore = Kiv::Engine::GetTimer() == nullptr;
            Kiv::Engine::GetInstance();
            std::exit(nullBefore && Kiv::Engine::GetTimer() != nullptr ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
}  // namespace
