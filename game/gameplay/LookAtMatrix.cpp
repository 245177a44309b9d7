/*
 * Builds an orthogonal pose matrix from three points of view data with two cross products.
 */
#include "game/gameplay/LookAtMatrix.h"

namespace
{
using Vec3 = CommonUtilities::Vector3<float>;

Vec3 NormalisedOrZero(const Vec3& v)
{
    // The length test avoids dividing by zero, so eye equal to target gives zero axis rows, not
    // NaN.
    return v.LengthSqr() > 0.0f ? v.GetNormalized() : Vec3{};
}
}  // namespace

CommonUtilities::Matrix4x4<float> LookAtMatrix(const Vec3& eye, const Vec3& target, const Vec3& up)
{
    const Vec3 forward = NormalisedOrZero(target - eye);
    // With up (0,1,0) and forward (0,0,1) this gives right (1,0,0).
    const Vec3 right = NormalisedOrZero(up.Cross(forward));
    const Vec3 trueUp = NormalisedOrZero(forward.Cross(right));
    CommonUtilities::Matrix4x4<float> result;
    result.SetRow(0, {right.x, right.y, right.z, 0.0f});
    result.SetRow(1, {trueUp.x, trueUp.y, trueUp.z, 0.0f});
    result.SetRow(2, {forward.x, forward.y, forward.z, 0.0f});
    result.SetRow(3, {eye.x, eye.y, eye.z, 1.0f});
    return result;
}
