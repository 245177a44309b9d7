/*
 * Checks DistanceGain against a table of distances and roll-off values, with the listener away
 * from the origin and the source moved from it along z by the case's distance.
 */
#include "platform/audio/Attenuation.h"

#include <gtest/gtest.h>

using namespace Kiv::Platform::Audio;

namespace
{
struct DistanceCase
{
    float distance;
    float rollOff;
    // Gain is 100 / (100 + rollOff * (d - 100)), d held to 100..1000: 200 at roll-off 2 gives 100
    // / 300.
    float expected;
};

TEST(AttenuationTest, FallsWithDistanceBetweenMinimumAndMaximum)
{
    // Minimum 100 units, maximum 1000 units.
    const DistanceCase cases[] = {
        {0.0f, 1.0f, 1.0f},    {50.0f, 1.0f, 1.0f},   {100.0f, 1.0f, 1.0f},
        {200.0f, 1.0f, 0.5f},  {400.0f, 1.0f, 0.25f}, {1000.0f, 1.0f, 0.1f},
        {5000.0f, 1.0f, 0.1f}, {200.0f, 0.0f, 1.0f},  {200.0f, 2.0f, 1.0f / 3.0f},
    };
    for (const DistanceCase& c : cases)
    {
        const Vector listener{10.0f, 20.0f, 30.0f};
        const Vector source{10.0f, 20.0f, 30.0f + c.distance};
        EXPECT_NEAR(DistanceGain(source, listener, 100.0f, 1000.0f, c.rollOff), c.expected, 1e-5f)
            << "distance " << c.distance << ", roll-off " << c.rollOff;
    }
}
}  // namespace
