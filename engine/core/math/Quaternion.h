/*
 * Quaternion arithmetic for building rotations from an axis and angle, combining them and blending
 * between them. The operators work on the raw components and never renormalise, so a caller that
 * sums or scales has to call GetNormalized before using the result as a rotation. Slerp builds on
 * Dot and the operators, and its body sits below the class because a template must be visible
 * where it is instantiated.
 */
#pragma once
#include <cmath>

#include "engine/core/math/Vector3.h"
#include "engine/core/math/Vector4.h"

namespace CommonUtilities
{
// A rotation stored w first. Rotations are unit quaternions; Matrix4x4::Compose turns one into the
// rotation rows of a transform and Matrix4x4::Decompose gives it back (up to sign).
template <typename T>
class Quaternion
{
public:
    T w{1};
    T x{};
    T y{};
    T z{};

    constexpr Quaternion() = default;
    constexpr Quaternion(T aW, T aX, T aY, T aZ) : w(aW), x(aX), y(aY), z(aZ) {}

    // The axis must already have unit length, since it is only scaled by the sine. With radians, a
    // quarter turn about y gives w = 0.7071, y = 0.7071.
    static Quaternion FromAxisAngle(const Vector3<T>& axis, T angle)
    {
        const T half = angle * T(0.5);
        const T s = std::sin(half);
        return {std::cos(half), axis.x * s, axis.y * s, axis.z * s};
    }

    constexpr Quaternion operator+(const Quaternion& o) const { return {w + o.w, x + o.x, y + o.y, z + o.z}; }
    constexpr Quaternion operator-(const Quaternion& o) const { return {w - o.w, x - o.x, y - o.y, z - o.z}; }
    constexpr Quaternion operator-() const { return {-w, -x, -y, -z}; }
    constexpr Quaternion operator*(T s) const { return {w * s, x * s, y * s, z * s}; }
    constexpr bool operator==(const Quaternion&) const = default;

    // Hamilton product.
    constexpr Quaternion operator*(const Quaternion& o) const
    {
        return {w * o.w - x * o.x - y * o.y - z * o.z, w * o.x + x * o.w + y * o.z - z * o.y,
                w * o.y - x * o.z + y * o.w + z * o.x, w * o.z + x * o.y - y * o.x + z * o.w};
    }

    constexpr T Dot(const Quaternion& o) const { return w * o.w + x * o.x + y * o.y + z * o.z; }
    T Length() const { return std::sqrt(Dot(*this)); }
    // Equals the inverse rotation only while the quaternion has unit length.
    constexpr Quaternion Conjugate() const { return {w, -x, -y, -z}; }

    Quaternion GetNormalized() const
    {
        const T len = Length();
        return len > T(0) ? *this * (T(1) / len) : *this;
    }

    // Shortest-arc spherical interpolation; near-equal rotations fall back to a plain (unnormalised) lerp.
    static Quaternion Slerp(const Quaternion& from, const Quaternion& to, T t);
};

template <typename T>
Quaternion<T> Quaternion<T>::Slerp(const Quaternion& from, const Quaternion& to, T t)
{
    Quaternion b = to;
    T dot = from.Dot(b);
    // q and -q are the same rotation; negating one end when the dot is negative makes the blend
    // take the shorter way round.
    if (dot < T(0))
    {
        b = -b;
        dot = -dot;
    }
    // Near 1 the angle's sine approaches zero and the divisions below would lose precision.
    if (dot > T(0.9995))
    {
        return from + (b - from) * t;
    }
    const T theta = std::acos(dot);
    const T sinTheta = std::sin(theta);
    // Equal to sin((1 - t) * theta) / sinTheta. With dot 0 and t 0.5 both weights come to 0.7071.
    const T wa = std::cos(theta * t) - std::sin(theta * t) * dot / sinTheta;
    const T wb = std::sin(theta * t) / sinTheta;
    const Quaternion q = from * wa + b * wb;
    const T len = std::sqrt(q.Dot(q));
    if (len > T(0))
    {
        return q * (T(1) / len);
    }
    return q;
}
}  // namespace CommonUtilities
