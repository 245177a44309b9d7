#pragma once
#include <xmmintrin.h>

namespace CommonUtilities
{
// The processor's 12-bit reciprocal-square-root estimate (rsqrtss). Normalisation and the fast lengths of
// matrix rows rely on this exact instruction, so results match bit for bit across the engine.
inline float ReciprocalSqrtEstimate(float value)
{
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
