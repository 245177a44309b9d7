#pragma once
// Tolerances for values computed through the processor's reciprocal-square-root estimate (normalised
// vectors, fast lengths, transforms taken apart and put back together), derived from the estimate's
// documented bound and the float roundings after it, never from what one processor answered: the
// estimate's low bits differ between processor makers. The test programs run against a stand-in at each
// end of the bound as well (KIV_TEST_ESTIMATE), which shows these suffice.
#include <cmath>

#include "engine/core/math/FastMath.h"

namespace EstimateBounds
{
// One rounding of a float operation, relative: 2^-24.
inline constexpr float kRounding = 1.0f / 16777216.0f;

// The bare estimate: |r * sqrt(x) - 1| <= 1.5 * 2^-12.
inline constexpr float kEstimate = CommonUtilities::kReciprocalSqrtEstimateError;

// A fast length (a squared length times its bare estimate): the estimate's error, and the roundings of
// the squared length (halved by the root) and of the product.
inline constexpr float kFastLength = kEstimate + 4.0f * kRounding;

// A vector normalised with the estimate and one Newton step, relative to unit length: the step leaves
// 1.5 e^2 + 0.5 e^3 of the estimate's error e; the squared length, the step's four operations and the
// products add at most 5.5 roundings.
inline constexpr float kNormalised = 1.5f * kEstimate * kEstimate + 8.0f * kRounding;

// The rotation a transform is taken apart into (rows normalised as above, then the trace method), against
// the rotation that made it, as |1 - |q . q'||: every component is a sum or difference of at most three
// normalised row components over a divisor of at least 2, or half the root of a sum of three, so within
// 1.5 row errors and a few roundings; the product of two unit quaternions then within twice that.
inline constexpr float kDecomposedRotation = 4.0f * kNormalised + 16.0f * kRounding;

// A transform taken apart and put back together (the animation's samples and blends), per pass: each
// row's length is its fast length, within kFastLength; its direction, from the quaternion, within
// kRecomposedDirection (rows of a quaternion off unit length by its error are off by twice that).
inline constexpr float kRecomposedDirection = 2.0f * kDecomposedRotation + 8.0f * kRounding;

// How far an axis element (rows 0 to 2) of a transform whose row is rowLength long may move in `passes`
// trips through being taken apart and put back together: each trip scales the row by its fast length's
// error and turns it by the recomposed direction's.
inline float RecomposedAxisTolerance(float rowLength, int passes)
{
    return rowLength * static_cast<float>(std::pow(1.0 + kFastLength + kRecomposedDirection, passes) - 1.0);
}

// The same for a whole vector carried by such a transform: each row contributes its scale error along the
// vector's length, and its direction error once per component (at most sqrt(3) times the length).
inline float RecomposedVectorError(int passes)
{
    return static_cast<float>(std::pow(1.0 + kFastLength + 1.7320509 * kRecomposedDirection, passes) - 1.0);
}
}  // namespace EstimateBounds
