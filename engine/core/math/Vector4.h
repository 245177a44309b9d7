/*
 * A four-component value type, used by the matrix code for homogeneous points and matrix rows. All
 * operators, products and lengths treat w like the other three components, so there is no divide
 * by w anywhere here. GetNormalized returns a new vector and leaves the original alone.
 */
#pragma once
#include <cmath>

namespace CommonUtilities
{
template <typename T>
class Vector4
{
public:
    T x{};
    T y{};
    T z{};
    T w{};

    constexpr Vector4() = default;
    constexpr Vector4(T aX, T aY, T aZ, T aW) : x(aX), y(aY), z(aZ), w(aW) {}

    constexpr Vector4 operator+(const Vector4& o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
    constexpr Vector4 operator-(const Vector4& o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
    constexpr Vector4 operator-() const { return {-x, -y, -z, -w}; }
    constexpr Vector4 operator*(T s) const { return {x * s, y * s, z * s, w * s}; }
    // Divides by s as given; a floating-point zero yields infinities or NaN.
    constexpr Vector4 operator/(T s) const { return {x / s, y / s, z / s, w / s}; }
    constexpr Vector4& operator+=(const Vector4& o)
    {
        x += o.x;
        y += o.y;
        z += o.z;
        w += o.w;
        return *this;
    }
    constexpr Vector4& operator-=(const Vector4& o)
    {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        w -= o.w;
        return *this;
    }
    constexpr Vector4& operator*=(T s)
    {
        x *= s;
        y *= s;
        z *= s;
        w *= s;
        return *this;
    }
    constexpr bool operator==(const Vector4&) const = default;

    constexpr T Dot(const Vector4& o) const { return x * o.x + y * o.y + z * o.z + w * o.w; }
    // Includes w, so a point with w = 1 measures longer than its x, y and z alone: (2, 0, 0, 1)
    // gives 5.
    constexpr T LengthSqr() const { return x * x + y * y + z * z + w * w; }
    T Length() const { return static_cast<T>(std::sqrt(LengthSqr())); }

    // Divided by its length (the square root of y*y + x*x + z*z + w*w, in that order); a vector of zero
    // length gives zero.
    Vector4 GetNormalized() const
    {
        // The terms are not added in LengthSqr's order, so the last bits can differ from Length.
        const T length = static_cast<T>(std::sqrt(y * y + x * x + z * z + w * w));
        // The comparison also sends a NaN length to the zero vector.
        return length > T(0) ? Vector4(x / length, y / length, z / length, w / length) : Vector4();
    }
};

template <typename T>
constexpr Vector4<T> operator*(T s, const Vector4<T>& v)
{
    return v * s;
}
}  // namespace CommonUtilities
