/*
 * Gives the camera code stateless arithmetic: time-step easing, pose blending, orbit orientation,
 * an approximate length and smooth noise. The vector easing runs the scalar one on each axis, so
 * the same rules for rate and step hold there. The noise hashes the four corners of the cell
 * around a point, takes a slope from each and blends the results with faded weights.
 */
#include "game/gameplay/camera/CameraMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/math/FastMath.h"

namespace CameraMath
{
namespace
{
// The hash wraps on overflow, so it runs in unsigned arithmetic; the shifts are arithmetic on the signed
// value.
std::int32_t Wrap(std::uint32_t value)
{
    return static_cast<std::int32_t>(value);
}

float GradientNoiseCorner(std::int32_t ix, std::int32_t iy, float dx, float dy)
{
    // The hash depends on the corner's coordinates alone, so neighbouring cells get the same
    // gradient at a shared corner and the noise has no seam. The mask leaves 0 to 7 even for a
    // negative hash.
    std::int32_t h = ix ^ Wrap(static_cast<std::uint32_t>(iy) * 374761393u);
    h ^= h >> 13;
    h = Wrap(static_cast<std::uint32_t>(h) * 1274126177u);
    const std::int32_t i = (h ^ (h >> 16)) & 7;
    static constexpr float Gradients[8][2] = {{1, 0}, {-1, 0}, {0, 1},  {0, -1},
                                              {1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
    return Gradients[i][0] * dx + Gradients[i][1] * dy;
}

float Fade(float t)
{
    return t * t * t * (t * (6.0f * t - 15.0f) + 10.0f);
}
}  // namespace

float GradientNoise2D(float x, float y)
{
    // Floor, unlike a plain cast, rounds negatives down: x = -0.3 gives cell -1 and fx = 0.7.
    const auto ix = static_cast<std::int32_t>(std::floor(x));
    const auto iy = static_cast<std::int32_t>(std::floor(y));
    const float fx = x - static_cast<float>(ix);
    const float fy = y - static_cast<float>(iy);
    const float c00 = GradientNoiseCorner(ix, iy, fx, fy);
    const float c10 = GradientNoiseCorner(ix + 1, iy, fx - 1.0f, fy);
    const float c01 = GradientNoiseCorner(ix, iy + 1, fx, fy - 1.0f);
    const float c11 = GradientNoiseCorner(ix + 1, iy + 1, fx - 1.0f, fy - 1.0f);
    const float u = std::clamp(Fade(fx), 0.0f, 1.0f);
    const float v = std::clamp(Fade(fy), 0.0f, 1.0f);
    const float a = c00 + (c10 - c00) * u;
    const float b = c01 + (c11 - c01) * u;
    return a + (b - a) * v;
}

float DampTowards(float current, float goal, float rate, float dt)
{
    if (rate <= 0.0f || dt <= 0.0f)
    {
        return goal;
    }
    // Two half steps close the same gap as one whole step; at rate 3 and dt 1/60 that is about
    // 4.9% of it.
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
    // Blending shortens the axes: halfway between two at right angles the length is only about
    // 0.71.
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

void LookAt(CommonUtilities::Matrix4x4<float>& transform, const CommonUtilities::Vector3<float>& point)
{
    transform.LookAt(point);
}

float FastLength(const CommonUtilities::Vector3<float>& v)
{
    const float squared = v.LengthSqr();
    // squared x 1/sqrt(squared) is the length; zero has no finite reciprocal root, so it is
    // answered separately.
    return squared > 0.0f ? squared * CommonUtilities::ReciprocalSqrtEstimate(squared) : 0.0f;
}

CommonUtilities::Matrix4x4<float> OrbitRotation(float pitch, float yaw)
{
    // Pitching before yawing keeps the right axis horizontal, so the orbit does not roll.
    return CommonUtilities::Matrix4x4<float>::CreateRotationAroundX(pitch) *
           CommonUtilities::Matrix4x4<float>::CreateRotationAroundY(yaw);
}
}  // namespace CameraMath
