/*
 * A two-component value type whose operators work per component and return new values, while the
 * compound forms change the vector in place and return it for chaining. The free operator at the
 * end lets the scalar stand on the left.
 */
#pragma once
#include <cmath>

namespace CommonUtilities
{
template <typename T>
class Vector2
{
public:
    T x{};
    T y{};

    constexpr Vector2() = default;
    constexpr Vector2(T aX, T aY) : x(aX), y(aY) {}

    constexpr Vector2 operator+(const Vector2& o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(const Vector2& o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator-() const { return {-x, -y}; }
    constexpr Vector2 operator*(T s) const { return {x * s, y * s}; }
    // The divisor is not checked, so a floating-point zero gives infinities or NaN.
    constexpr Vector2 operator/(T s) const { return {x / s, y / s}; }
    constexpr Vector2& operator+=(const Vector2& o)
    {
        x += o.x;
        y += o.y;
        return *this;
    }
    constexpr Vector2& operator-=(const Vector2& o)
    {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    constexpr Vector2& operator*=(T s)
    {
        x *= s;
        y *= s;
        return *this;
    }
    constexpr bool operator==(const Vector2&) const = default;

    constexpr T Dot(const Vector2& o) const { return x * o.x + y * o.y; }
    // Enough for comparing distances, and it spares the square root that Length takes.
    constexpr T LengthSqr() const { return x * x + y * y; }
    T Length() const { return static_cast<T>(std::sqrt(LengthSqr())); }
};

template <typename T>
constexpr Vector2<T> operator*(T s, const Vector2<T>& v)
{
    return v * s;
}
}  // namespace CommonUtilities
