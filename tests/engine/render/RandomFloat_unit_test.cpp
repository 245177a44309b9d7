/*
 * Pins the numbers RandomFloat returns after a known seed, keeps its upper bound exclusive, and
 * shows that seeding and drawing on one thread leave another thread's sequence alone.
 */
#include "engine/render/RandomFloat.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
// The standard generator seeded with 5489 gives 3499211612 and 581869302 first.
TEST(RandomFloat, DrawsTheTopTwentyFourBitsScaledIntoTheRange)
{
    SeedRandomFloat(5489u);
    EXPECT_FLOAT_EQ(RandomFloat(0.0f, 1.0f), static_cast<float>(3499211612u >> 8) / 16777216.0f);
    // 581869302 >> 8 is 2272926, about 0.13548 of 2^24; times the width 8 and minus 2 gives about
    // -0.91618.
    EXPECT_FLOAT_EQ(RandomFloat(-2.0f, 6.0f),
                    static_cast<float>(581869302u >> 8) / 16777216.0f * 8.0f - 2.0f);
    for (int i = 0; i < 10000; ++i)
    {
        const float value = RandomFloat(3.0f, 5.0f);
        ASSERT_GE(value, 3.0f);
        ASSERT_LT(value, 5.0f);
    }
}

// Each thread draws from its own generator: another thread's draws never move this thread's sequence.
TEST(RandomFloat, EachThreadHasItsOwnGenerator)
{
    SeedRandomFloat(42u);
    std::vector<float> expected;
    for (int i = 0; i < 4; ++i)
    {
        expected.push_back(RandomFloat(0.0f, 1.0f));
    }
    SeedRandomFloat(42u);
    std::vector<float> drawn{RandomFloat(0.0f, 1.0f)};
    std::vector<float> other;
    // The join puts the other thread's reseed and 100 draws between this thread's first and second
    // draw, where shared state would show.
    std::thread(
        [&other]
        {
            SeedRandomFloat(42u);
            for (int i = 0; i < 100; ++i)
            {
                other.push_back(RandomFloat(0.0f, 1.0f));
            }
        })
        .join();
    for (int i = 0; i < 3; ++i)
    {
        drawn.push_back(RandomFloat(0.0f, 1.0f));
    }
    EXPECT_EQ(drawn, expected);
    EXPECT_EQ(other[0], expected[0]);
}
}  // namespace
