/*
 * Converts between engine matrices and the rotation plus position that physics works with.
 * MatrixToPose strips the row lengths before it reads a rotation, so a caller that needs the scale
 * has to take it from the same matrix through ScaleOfMatrix. PoseToMatrix goes the other way and
 * yields unit axes.
 */
#include "engine/world/physics/PhysicsPose.h"

#include <cmath>

namespace Kiv
{
namespace
{
CommonUtilities::Vector3<float> NormalisedRow(const CommonUtilities::Vector3<float>& row)
{
    const float length = std::sqrt(row.LengthSqr());
    return length > 0.0f ? row / length : row;
}
}  // namespace

PhysicsPose MatrixToPose(const CommonUtilities::Matrix4x4<float>& matrix)
{
    // The rows are the images of the basis axes, so they are the columns of the rotation matrix.
    const CommonUtilities::Vector3<float> a = NormalisedRow(matrix.GetRight());
    const CommonUtilities::Vector3<float> b = NormalisedRow(matrix.GetUp());
    const CommonUtilities::Vector3<float> c = NormalisedRow(matrix.GetForward());
    // Column-matrix entries: m[row][col] with col 0 = a, col 1 = b, col 2 = c.
    const float m00 = a.x, m10 = a.y, m20 = a.z;
    const float m01 = b.x, m11 = b.y, m21 = b.z;
    const float m02 = c.x, m12 = c.y, m22 = c.z;

    CommonUtilities::Quaternion<float> q;
    const float trace = m00 + m11 + m22;
    // Each branch divides by four times the component it solves for directly, so the choice keeps
    // that divisor away from zero. Identity has trace 3, giving s = 4 and w = 1. A half turn about
    // x has m00 = 1, m11 = m22 = -1 and trace -1; its w is 0, so the next branch takes it with s =
    // 4 and x = 1.
    if (trace > 0.0f)
    {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {0.25f * s, (m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s};
    }
    else if (m00 > m11 && m00 > m22)
    {
        const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = {(m21 - m12) / s, 0.25f * s, (m01 + m10) / s, (m02 + m20) / s};
    }
    else if (m11 > m22)
    {
        const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q = {(m02 - m20) / s, (m01 + m10) / s, 0.25f * s, (m12 + m21) / s};
    }
    else
    {
        const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q = {(m10 - m01) / s, (m02 + m20) / s, (m12 + m21) / s, 0.25f * s};
    }
    // A NaN in a row spreads into q through s; it is dropped here, before the rotation is
    // normalised.
    if (!std::isfinite(q.w) || !std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z))
    {
        q = {};
    }
    return {q.GetNormalized(), matrix.GetPosition()};
}

CommonUtilities::Matrix4x4<float> PoseToMatrix(const PhysicsPose& pose)
{
    // These products give a pure rotation only for a unit quaternion. A quarter turn about z has w
    // = z = 0.7071, so the first row comes out as (0, 1, 0).
    const float x = pose.rotation.x, y = pose.rotation.y, z = pose.rotation.z, w = pose.rotation.w;
    const CommonUtilities::Vector3<float>& p = pose.position;
    return CommonUtilities::Matrix4x4<float>(
        {1 - 2 * y * y - 2 * z * z, 2 * x * y + 2 * z * w, 2 * x * z - 2 * y * w, 0, 2 * x * y - 2 * z * w,
         1 - 2 * x * x - 2 * z * z, 2 * y * z + 2 * x * w, 0, 2 * x * z + 2 * y * w, 2 * y * z - 2 * x * w,
         1 - 2 * x * x - 2 * y * y, 0, p.x, p.y, p.z, 1});
}

CommonUtilities::Vector3<float> ScaleOfMatrix(const CommonUtilities::Matrix4x4<float>& matrix)
{
    return {std::sqrt(matrix.GetRight().LengthSqr()), std::sqrt(matrix.GetUp().LengthSqr()),
            std::sqrt(matrix.GetForward().LengthSqr())};
}
}  // namespace Kiv
