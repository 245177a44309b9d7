#pragma once
#include <xmmintrin.h>

#ifdef KIV_TEST_ESTIMATES
#include "engine/core/math/EstimateStandIn.h"
#endif

namespace CommonUtilities
{
// The largest relative error both processor makers document for the estimate:
// |estimate * sqrt(x) - 1| <= 1.5 * 2^-12. Its low bits differ between processors within that bound.
inline constexpr float kReciprocalSqrtEstimateError = 1.5f / 4096.0f;
#ifdef KIV_TEST_ESTIMATES
static_assert(EstimateStandIn::kBound == kReciprocalSqrtEstimateError);
#endif

// The processor's 12-bit reciprocal-square-root estimate (rsqrtss). Normalisation and the fast lengths of
// matrix rows rely on this instruction, so results match bit for bit across the engine on one processor.
// Test builds can hand it to a stand-in (EstimateStandIn.h) that answers at either end of the documented
// bound, or exactly, to show that no test depends on one processor's bits.
inline float ReciprocalSqrtEstimate(float value)
{
#ifdef KIV_TEST_ESTIMATES
    if (EstimateStandIn::mode != EstimateStandIn::Mode::Instruction) [[unlikely]]
    {
        return EstimateStandIn::ReciprocalSqrt(value, EstimateStandIn::mode);
    }
#endif
    return _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(value)));
}

// Estimate refined by one Newton step: r * (1.5 - 0.5 * (d * (r * r))).
inline float ReciprocalSqrtRefined(float value)
{
    const float r = ReciprocalSqrtEstimate(value);
    return r * (1.5f - 0.5f * (value * (r * r)));
}

// A fast length from a squared length: the squared length times its bare reciprocal-square-root estimate;
// a squared length of 0 or less gives 0.
inline float FastSqrt(float squared)
{
    return squared <= 0.0f ? 0.0f : squared * ReciprocalSqrtEstimate(squared);
}
}  // namespace CommonUtilities
