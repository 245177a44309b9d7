/*
 * Offers the same set of operations for two, three and four component vectors, so that node code
 * can be written once and let overload resolution pick the width. Map is the general building
 * block for results worked out per component; Dot, Length, Normalize and ToText cover the rest.
 * The functions keep no state and return new values.
 */
#pragma once
#include <fmt/format.h>

#include <cmath>
#include <string>

#include "engine/core/math/FastMath.h"
#include "engine/script/ScriptValueTypes.h"

// Per-width helpers of the vector nodes.
namespace Kiv::Script::VectorOps
{
// Calls f once per component pair, with a's component first, which matters for operations such as
// subtraction: (5, 7) and (2, 3) give (3, 4).
template <typename F>
ScriptTypes::Vector2 Map(const ScriptTypes::Vector2& a, const ScriptTypes::Vector2& b, F f)
{
    return {f(a.x, b.x), f(a.y, b.y)};
}
template <typename F>
ScriptTypes::Vector3 Map(const ScriptTypes::Vector3& a, const ScriptTypes::Vector3& b, F f)
{
    return {f(a.x, b.x), f(a.y, b.y), f(a.z, b.z)};
}
template <typename F>
ScriptTypes::Vector4 Map(const ScriptTypes::Vector4& a, const ScriptTypes::Vector4& b, F f)
{
    return {f(a.x, b.x), f(a.y, b.y), f(a.z, b.z), f(a.w, b.w)};
}

inline float Dot(const ScriptTypes::Vector2& a, const ScriptTypes::Vector2& b)
{
    return a.x * b.x + a.y * b.y;
}
inline float Dot(const ScriptTypes::Vector3& a, const ScriptTypes::Vector3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline float Dot(const ScriptTypes::Vector4& a, const ScriptTypes::Vector4& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

inline float Length(const ScriptTypes::Vector2& a)
{
    return std::sqrt(a.x * a.x + a.y * a.y);
}
// Goes through FastSqrt where the other widths use std::sqrt, so do not rely on identical rounding
// across widths.
inline float Length(const ScriptTypes::Vector3& a)
{
    return CommonUtilities::FastSqrt(a.x * a.x + a.y * a.y + a.z * a.z);
}
inline float Length(const ScriptTypes::Vector4& a)
{
    return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z + a.w * a.w);
}

inline ScriptTypes::Vector2 Normalize(const ScriptTypes::Vector2& a)
{
    const float length = Length(a);
    return {a.x / length, a.y / length};
}
inline ScriptTypes::Vector3 Normalize(const ScriptTypes::Vector3& a)
{
    const float s = a.x * a.x + a.y * a.y + a.z * a.z;
    // Handled before the estimate because a zero vector has no reciprocal length; it comes back as
    // zero.
    if (s <= 0.0f)
    {
        return {0.0f, 0.0f, 0.0f};
    }
    float r = CommonUtilities::ReciprocalSqrtEstimate(s);
    // One Newton-Raphson step sharpens the estimate of 1 / sqrt(s). For s = 4 and an estimate of
    // 0.49, it gives 0.49 * (1.5 - 0.4802), about 0.4997, against the exact 0.5.
    r = r * (1.5f - 0.5f * s * r * r);
    return {a.x * r, a.y * r, a.z * r};
}
inline ScriptTypes::Vector4 Normalize(const ScriptTypes::Vector4& a)
{
    const float length = Length(a);
    return {a.x / length, a.y / length, a.z / length, a.w / length};
}

inline std::string ToText(const ScriptTypes::Vector2& a)
{
    // Doubled braces print as single ones, so (1, 2.5) becomes "{1.000; 2.500}".
    return fmt::format("{{{:.3f}; {:.3f}}}", a.x, a.y);
}
inline std::string ToText(const ScriptTypes::Vector3& a)
{
    return fmt::format("{{{:.3f}; {:.3f}; {:.3f}}}", a.x, a.y, a.z);
}
inline std::string ToText(const ScriptTypes::Vector4& a)
{
    return fmt::format("{{{:.3f}; {:.3f}; {:.3f}; {:.3f}}}", a.x, a.y, a.z, a.w);
}
}  // namespace Kiv::Script::VectorOps
