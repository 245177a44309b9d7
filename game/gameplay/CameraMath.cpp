/*
 * Provides stateless helpers for smoothing values, blending transforms, estimating lengths and
 * building a pitch and yaw rotation.
 */
#include "game/gameplay/CameraMath.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math/FastMath.h"

namespace CameraMath
{
// Exponential smoothing: the share of the gap closed depends on elapsed time, not on frame count.
// With rate 5 and dt 0.1 the share is 1 - exp(-0.5), about 0.39, so 0 moves to about 3.9 on the
// way to 10. A rate or dt of zero or less jumps to the goal.
float DampTowards(float current, float goal, float rate, float dt)
{
    if (rate <= 0.0f || dt <= 0.0f)
    {
        return goal;
    }
    return current + (goal - current) * std::clamp(1.0f - std::exp(-rate * dt), 0.0f, 1.0f);
}

CommonUtilities::Vector3<float> DampTowardsVector3(const CommonUtilities::Vector3<float>& current,
                                                   const CommonUtilities::Vector3<float>& goal, float rate,
                                                   float dt)
{
    return {DampTowards(current.x, goal.x, rate, dt), DampTowards(current.y, goal.y, rate, dt),
            DampTowards(current.z, goal.z, rate, dt)};
}

CommonUtilities::Matrix4x4<float> LerpTransform(const CommonUtilities::Matrix4x4<float>& a,
                                                const CommonUtilities::Matrix4x4<float>& b, float t)
{
    const float u = std::clamp(t, 0.0f, 1.0f);
    CommonUtilities::Matrix4x4<float> result;
    for (std::size_t i = 0; i < 16; ++i)
    {
        result[i] = a[i] + (b[i] - a[i]) * u;
    }
    // Blending shortens the axes: halfway between (1,0,0) and (0,1,0) the length is about 0.71.
    // Normalising restores unit length but also drops any scale; the fourth row stays a plain
    // blend.
    for (int row = 0; row < 3; ++row)
    {
        CommonUtilities::Vector3<float> axis{result(row, 0), result(row, 1), result(row, 2)};
        axis.Normalize();
        result(row, 0) = axis.x;
        result(row, 1) = axis.y;
        result(row, 2) = axis.z;
    }
    return result;
}

float FastLength(const CommonUtilities::Vector3<float>& v)
{
    // Uses s * (1 / sqrt(s)) = sqrt(s), so 25 gives about 5; zero is kept away from the
    // reciprocal.
    const float squared = v.LengthSqr();
    return squared > 0.0f ? squared * CommonUtilities::ReciprocalSqrtEstimate(squared) : 0.0f;
}

CommonUtilities::Matrix4x4<float> OrbitRotation(float pitch, float yaw)
{
    return CommonUtilities::Matrix4x4<float>::CreateRotationAroundX(pitch) *
           CommonUtilities::Matrix4x4<float>::CreateRotationAroundY(yaw);
}
}  // namespace CameraMath
