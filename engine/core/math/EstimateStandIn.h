#pragma once
// Test builds only: a stand-in for the processor's reciprocal-square-root estimate. Each processor maker's
// instruction answers somewhere inside the documented bound; the stand-in answers at its low end, at its
// high end, or exactly, so that the test programs can be run against each and shown not to depend on the
// bits of the processor that runs them. The shipped game is built without it.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace CommonUtilities::EstimateStandIn
{
enum class Mode : std::uint8_t
{
    Instruction,  // the processor's own estimate
    Low,          // 1/sqrt(x) * (1 - 1.5 * 2^-12)
    High,         // 1/sqrt(x) * (1 + 1.5 * 2^-12)
    Exact,        // 1/sqrt(x) correctly rounded
};

// The relative error at either end (1.5 * 2^-12).
inline constexpr double kBound = 1.5 / 4096.0;

// Set once by a test program's main before any test runs (and before any thread starts).
inline Mode mode = Mode::Instruction;

// The instruction's answer for x with the error given by the mode. Zero, subnormal, negative, infinite and
// NaN inputs answer as the instruction does (a subnormal counts as a zero of its sign).
inline float ReciprocalSqrt(float x, Mode how)
{
    if (std::isnan(x))
    {
        return x;
    }
    if (std::fabs(x) < std::numeric_limits<float>::min())
    {
        return std::copysign(std::numeric_limits<float>::infinity(), x);
    }
    if (x < 0.0f)
    {
        return -std::numeric_limits<float>::quiet_NaN();
    }
    if (std::isinf(x))
    {
        return 0.0f;
    }
    const double exact = 1.0 / std::sqrt(static_cast<double>(x));
    if (how == Mode::Exact)
    {
        return static_cast<float>(exact);
    }
    // The ends of the bound, rounded towards its inside so that the answer stays within it.
    const double end = how == Mode::Low ? exact * (1.0 - kBound) : exact * (1.0 + kBound);
    float answer = static_cast<float>(end);
    if (how == Mode::Low && static_cast<double>(answer) < end)
    {
        answer = std::nextafter(answer, std::numeric_limits<float>::infinity());
    }
    if (how == Mode::High && static_cast<double>(answer) > end)
    {
        answer = std::nextafter(answer, 0.0f);
    }
    return answer;
}

// The mode named by a test run's setting: "low", "high", "exact", or empty for the instruction. False for
// any other name.
inline bool ModeFromName(const char* name, Mode& out)
{
    struct Named
    {
        const char* name;
        Mode mode;
    };
    constexpr Named kNames[] = {
        {"", Mode::Instruction}, {"low", Mode::Low}, {"high", Mode::High}, {"exact", Mode::Exact}};
    for (const Named& entry : kNames)
    {
        if (std::strcmp(name, entry.name) == 0)
        {
            out = entry.mode;
            return true;
        }
    }
    return false;
}
}  // namespace CommonUtilities::EstimateStandIn
