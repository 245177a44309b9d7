#pragma once
#include <array>
#include <cmath>
#include <cstddef>

#include "engine/core/math/Quaternion.h"
#include "engine/core/math/Vector3.h"
#include "engine/core/math/Vector4.h"

namespace CommonUtilities
{
// Sixteen values stored row by row. Points are row vectors multiplied on the left (p' = p * M): row 0 is
// the right axis, row 1 up, row 2 forward, row 3 the position. A child's world transform is
// local * parentWorld. Left-handed, y up.
template <typename T>
class Matrix4x4
{
public:
    std::array<T, 16> m{T(1), 0, 0, 0, 0, T(1), 0, 0, 0, 0, T(1), 0, 0, 0, 0, T(1)};

    constexpr Matrix4x4() = default;
    constexpr explicit Matrix4x4(const std::array<T, 16>& values) : m(values) {}

    constexpr T& operator()(int row, int column) { return m[static_cast<std::size_t>(row * 4 + column)]; }
    constexpr const T& operator()(int row, int column) const
    {
        return m[static_cast<std::size_t>(row * 4 + column)];
    }
    constexpr T& operator[](std::size_t index) { return m[index]; }
    constexpr const T& operator[](std::size_t index) const { return m[index]; }
    constexpr bool operator==(const Matrix4x4&) const = default;

    constexpr Vector4<T> GetRow(int row) const
    {
        return {(*this)(row, 0), (*this)(row, 1), (*this)(row, 2), (*this)(row, 3)};
    }
    constexpr void SetRow(int row, const Vector4<T>& v)
    {
        (*this)(row, 0) = v.x;
        (*this)(row, 1) = v.y;
        (*this)(row, 2) = v.z;
        (*this)(row, 3) = v.w;
    }
    constexpr Vector3<T> GetRight() const { return {m[0], m[1], m[2]}; }
    constexpr Vector3<T> GetUp() const { return {m[4], m[5], m[6]}; }
    constexpr Vector3<T> GetForward() const { return {m[8], m[9], m[10]}; }
    constexpr Vector3<T> GetPosition() const { return {m[12], m[13], m[14]}; }
    constexpr void SetPosition(const Vector3<T>& p)
    {
        m[12] = p.x;
        m[13] = p.y;
        m[14] = p.z;
    }

    constexpr Matrix4x4 operator*(const Matrix4x4& o) const
    {
        Matrix4x4 r;
        for (int i = 0; i < 4; ++i)
        {
            for (int j = 0; j < 4; ++j)
            {
                r(i, j) = (*this)(i, 0) * o(0, j) + (*this)(i, 1) * o(1, j) + (*this)(i, 2) * o(2, j) +
                          (*this)(i, 3) * o(3, j);
            }
        }
        return r;
    }
    constexpr Matrix4x4& operator*=(const Matrix4x4& o) { return *this = *this * o; }

    constexpr Matrix4x4 Transpose() const
    {
        Matrix4x4 r;
        for (int i = 0; i < 4; ++i)
        {
            for (int j = 0; j < 4; ++j)
            {
                r(i, j) = (*this)(j, i);
            }
        }
        return r;
    }

    // Full inverse by cofactors; a singular matrix gives the identity.
    Matrix4x4 GetInverse() const;

    // Inverse of a rotation-plus-translation transform (orthonormal rows 0 to 2).
    constexpr Matrix4x4 GetFastInverse() const
    {
        Matrix4x4 r;
        for (int i = 0; i < 3; ++i)
        {
            for (int j = 0; j < 3; ++j)
            {
                r(i, j) = (*this)(j, i);
            }
        }
        const Vector3<T> p = GetPosition();
        r(3, 0) = -(p.x * r(0, 0) + p.y * r(1, 0) + p.z * r(2, 0));
        r(3, 1) = -(p.x * r(0, 1) + p.y * r(1, 1) + p.z * r(2, 1));
        r(3, 2) = -(p.x * r(0, 2) + p.y * r(1, 2) + p.z * r(2, 2));
        return r;
    }

    constexpr Vector3<T> TransformPoint(const Vector3<T>& p) const
    {
        return {p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12], p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
                p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]};
    }
    constexpr Vector3<T> TransformDirection(const Vector3<T>& d) const
    {
        return {d.x * m[0] + d.y * m[4] + d.z * m[8], d.x * m[1] + d.y * m[5] + d.z * m[9],
                d.x * m[2] + d.y * m[6] + d.z * m[10]};
    }

    // Turns the rotation rows about the vertical axis through the position (the position stays); a positive
    // angle turns the forward axis from +z toward +x.
    void RotateY(T angle);
    // Rows become right, up and forward of a view from the position toward the target, with the world's
    // up; the scale is not kept. A target at the position gives a zero forward.
    void LookAt(const Vector3<T>& target);

    static Matrix4x4 CreateRotationAroundX(T angle);
    static Matrix4x4 CreateRotationAroundY(T angle);
    static Matrix4x4 CreateRotationAroundZ(T angle);
    static constexpr Matrix4x4 CreateScale(const Vector3<T>& s)
    {
        Matrix4x4 r;
        r.m[0] = s.x;
        r.m[5] = s.y;
        r.m[10] = s.z;
        return r;
    }
    static constexpr Matrix4x4 CreateTranslation(const Vector3<T>& t)
    {
        Matrix4x4 r;
        r.SetPosition(t);
        return r;
    }

    // Scale, then rotation, then translation.
    static Matrix4x4 Compose(const Vector3<T>& scale, const Quaternion<T>& rotation,
                             const Vector3<T>& translation);
    static void Decompose(const Matrix4x4& matrix, Vector3<T>& scale, Quaternion<T>& rotation,
                          Vector3<T>& translation);
};

template <typename T>
constexpr Vector4<T> operator*(const Vector4<T>& v, const Matrix4x4<T>& M)
{
    return {v.x * M(0, 0) + v.y * M(1, 0) + v.z * M(2, 0) + v.w * M(3, 0),
            v.x * M(0, 1) + v.y * M(1, 1) + v.z * M(2, 1) + v.w * M(3, 1),
            v.x * M(0, 2) + v.y * M(1, 2) + v.z * M(2, 2) + v.w * M(3, 2),
            v.x * M(0, 3) + v.y * M(1, 3) + v.z * M(2, 3) + v.w * M(3, 3)};
}

using Matrix4x4f = Matrix4x4<float>;

extern template class Matrix4x4<float>;
}  // namespace CommonUtilities
