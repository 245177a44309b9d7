// Where the game's random choices come from: one fixed seed gives one stream, whether the shared generator
// already exists or the seed is what first makes it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "game/gameplay/ai/AIRandom.h"

namespace
{
// What a fixed seed gives: draws of the shared generator, then seeds for new generators.
std::vector<std::uint32_t> Stream(std::uint32_t seed)
{
    AIRandom::UseFixedSeed(seed);
    std::vector<std::uint32_t> values;
    for (int i = 0; i < 3; ++i)
    {
        values.push_back(static_cast<std::uint32_t>(AIRandom::SharedGenerator()()));
    }
    for (int i = 0; i < 3; ++i)
    {
        values.push_back(AIRandom::NextSeed());
    }
    return values;
}

TEST(AIRandom, OneSeedGivesOneStreamFromTheFirstUseOn)
{
    // A fresh process, where fixing the seed is the generator's first use (a scripted run's start-up).
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // re-executes the binary: no generator made yet
    EXPECT_EXIT(
        {
            const std::vector<std::uint32_t> first = Stream(7);
            std::exit(Stream(7) == first ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");

    // This process, where other tests may have drawn from it already.
    const std::vector<std::uint32_t> first = Stream(7);
    EXPECT_EQ(Stream(7), first);
    EXPECT_NE(Stream(8), first);
    AIRandom::UseRandomDevice();
}
}  // namespace
