// The reciprocal-square-root estimate: the processor's instruction within its documented bound, and the
// test builds' stand-in that answers at either end of that bound (or exactly) in its place.
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "engine/core/math/EstimateStandIn.h"
#include "engine/core/math/FastMath.h"
#include "tests/support/EstimateBounds.h"

namespace
{
using CommonUtilities::EstimateStandIn::Mode;
namespace StandIn = CommonUtilities::EstimateStandIn;

float Instruction(float x)
{
    return _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(x)));
}

std::uint32_t Bits(float x)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

// The relative error of an answer against 1/sqrt(x), in double precision.
double RelativeError(float answer, float x)
{
    return static_cast<double>(answer) * std::sqrt(static_cast<double>(x)) - 1.0;
}

// Positive normal floats over many binades, with mantissas spread over each.
template <typename F>
void ForEachSample(F f)
{
    for (int exponent = -120; exponent <= 120; exponent += 7)
    {
        for (std::uint32_t step = 0; step < 256; ++step)
        {
            f(std::ldexp(1.0f + static_cast<float>(step) / 256.0f, exponent));
        }
    }
}

// Whichever answers for this run (the instruction, or the stand-in when the run chose one), the estimate
// is within the documented bound.
TEST(ReciprocalSqrtEstimate, StaysWithinTheDocumentedBound)
{
    ForEachSample(
        [](float x)
        {
            ASSERT_LE(std::fabs(RelativeError(CommonUtilities::ReciprocalSqrtEstimate(x), x)),
                      static_cast<double>(EstimateBounds::kEstimate))
                << x;
        });
    if (StandIn::mode == Mode::Instruction)
    {
        ForEachSample(
            [](float x)
            { ASSERT_EQ(Bits(CommonUtilities::ReciprocalSqrtEstimate(x)), Bits(Instruction(x))) << x; });
    }
}

// The stand-in answers at the low end, at the high end (each within a float's step of it, on the inside)
// or exactly; the values the instruction treats specially it answers as the instruction does.
TEST(ReciprocalSqrtEstimate, TheStandInAnswersAtEachEndOfTheBound)
{
    const double bound = static_cast<double>(EstimateBounds::kEstimate);
    // A float's step near an answer, relative to it: 2^-23 at most.
    const double step = 1.0 / 8388608.0;
    ForEachSample(
        [&](float x)
        {
            const double low = RelativeError(StandIn::ReciprocalSqrt(x, Mode::Low), x);
            const double high = RelativeError(StandIn::ReciprocalSqrt(x, Mode::High), x);
            const double exact = RelativeError(StandIn::ReciprocalSqrt(x, Mode::Exact), x);
            ASSERT_LE(-bound, low) << x;
            ASSERT_LE(low, -bound + step) << x;
            ASSERT_LE(high, bound) << x;
            ASSERT_LE(bound - step, high) << x;
            ASSERT_LE(std::fabs(exact), step / 2.0) << x;
        });

    const float infinity = std::numeric_limits<float>::infinity();
    const float specials[] = {0.0f,
                              -0.0f,
                              std::numeric_limits<float>::denorm_min(),
                              -std::numeric_limits<float>::denorm_min(),
                              -1.0f,
                              -infinity,
                              infinity,
                              std::numeric_limits<float>::quiet_NaN()};
    for (const float x : specials)
    {
        const float expected = Instruction(x);
        for (const Mode mode : {Mode::Low, Mode::High, Mode::Exact})
        {
            const float answer = StandIn::ReciprocalSqrt(x, mode);
            if (std::isnan(expected))
            {
                EXPECT_TRUE(std::isnan(answer)) << x;
            }
            else
            {
                EXPECT_EQ(Bits(answer), Bits(expected)) << x;
            }
        }
    }
}

TEST(ReciprocalSqrtEstimate, ARunChoosesTheStandInByName)
{
    struct Case
    {
        const char* name;
        bool known;
        Mode mode;
    };
    const Case cases[] = {{"", true, Mode::Instruction}, {"low", true, Mode::Low},
                          {"high", true, Mode::High},    {"exact", true, Mode::Exact},
                          {"LOW", false, Mode::Exact},   {"lowest", false, Mode::Exact}};
    for (const Case& c : cases)
    {
        Mode mode = Mode::Exact;  // left alone for an unknown name
        EXPECT_EQ(StandIn::ModeFromName(c.name, mode), c.known) << c.name;
        EXPECT_EQ(mode, c.mode) << c.name;
    }
}
}  // namespace
