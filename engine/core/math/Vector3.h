/*
 * A three-component value type for points, directions and scales, with per-component operators and
 * the usual products. Normalize works in place and GetNormalized runs it on a copy, so both share
 * one estimate and one treatment of zero vectors. Only those two are tied to float; the rest works
 * for other arithmetic types.
 */
#pragma once
#include <cmath>
#include <type_traits>

#include "engine/core/math/FastMath.h"

namespace CommonUtilities
{
template <typename T>
class Vector3
{
public:
    T x{};
    T y{};
    T z{};

    constexpr Vector3() = default;
    constexpr Vector3(T aX, T aY, T aZ) : x(aX), y(aY), z(aZ) {}

    constexpr Vector3 operator+(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3 operator*(T s) const { return {x * s, y * s, z * s}; }
    // Nothing guards against a zero divisor.
    constexpr Vector3 operator/(T s) const { return {x / s, y / s, z / s}; }
    constexpr Vector3& operator+=(const Vector3& o)
    {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    constexpr Vector3& operator-=(const Vector3& o)
    {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    constexpr Vector3& operator*=(T s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    constexpr Vector3& operator/=(T s)
    {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }
    constexpr bool operator==(const Vector3&) const = default;

    constexpr T Dot(const Vector3& o) const { return x * o.x + y * o.y + z * o.z; }
    // The order of the operands sets the sign: x cross y gives +z, y cross x gives -z.
    constexpr Vector3 Cross(const Vector3& o) const
    {
        return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
    }
    constexpr T LengthSqr() const { return x * x + y * y + z * z; }
    T Length() const { return static_cast<T>(std::sqrt(LengthSqr())); }

    // In place, with the reciprocal-square-root estimate and one Newton step; a zero vector stays zero.
    void Normalize()
    {
        // The estimate works on float; the assertion fires only if Normalize is instantiated for
        // another type, so such vectors can still use the other methods.
        static_assert(std::is_same_v<T, float>, "Normalize is defined for float vectors");
        // Float addition depends on order, so regrouping these terms can change the last bits of
        // the result.
        const float d = y * y + x * x + z * z;
        // Caught before the estimate, because zero has no finite reciprocal square root.
        if (d <= 0.0f)
        {
            x = y = z = T{};
            return;
        }
        const float r = ReciprocalSqrtRefined(d);
        x = x * r;
        y = y * r;
        z = z * r;
    }

    Vector3 GetNormalized() const
    {
        Vector3 copy = *this;
        copy.Normalize();
        return copy;
    }
};

template <typename T>
constexpr Vector3<T> operator*(T s, const Vector3<T>& v)
{
    return v * s;
}

using Vector3f = Vector3<float>;
}  // namespace CommonUtilities
