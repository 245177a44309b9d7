/*
 * Feeds lists of frame times to a fixed-step clock and checks that Advance reports one step at
 * most and carries unused time over. StepsFor starts each list with a fresh clock, so no case
 * inherits time from another.
 */
#include "engine/core/PhysicsStepClock.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
std::vector<bool> StepsFor(const std::vector<float>& frames)
{
    Kiv::PhysicsStepClock clock;
    std::vector<bool> steps;
    for (float frame : frames)
    {
        steps.push_back(clock.Advance(frame));
    }
    return steps;
}

TEST(PhysicsStepClock, StepIsTheFloatNearestToOneSixtieth)
{
    EXPECT_EQ(Kiv::PhysicsStepClock::StepSeconds, 0.016666668f);
}

TEST(PhysicsStepClock, StepsAtMostOnceAFrame)
{
    struct Case
    {
        const char* name;
        std::vector<float> frames;
        std::vector<bool> steps;
    };
    // In the first case the 0.05 frame takes one step and leaves about 0.0333. The two frames of
    // 0.001 after it each take another, down to about 0.002, so the fourth frame falls short.
    const std::vector<Case> cases = {
        {"slow frame then fast frames drain one step each",
         {0.05f, 0.001f, 0.001f, 0.001f, 0.001f},
         {true, true, true, false, false}},
        {"fast frames gather until a whole step",
         {0.01f, 0.006f, 0.001f, 0.001f},
         {false, false, true, false}},
        {"exactly one step", {1.0f / 60.0f}, {true}},
        {"a long stall never steps twice in a frame", {1.0f, 0.0f, 0.0f}, {true, true, true}},
        {"no time, no step", {0.0f, 0.0f}, {false, false}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(StepsFor(c.frames), c.steps) << c.name;
    }
}

TEST(PhysicsStepClock, AccumulatorKeepsTheRemainder)
{
    Kiv::PhysicsStepClock clock;
    ASSERT_TRUE(clock.Advance(0.05f));
    EXPECT_FLOAT_EQ(clock.GetAccumulated(), 0.05f - Kiv::PhysicsStepClock::StepSeconds);
}
}  // namespace
