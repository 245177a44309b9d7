#pragma once
#include <cstdint>
#include <string_view>

namespace Kiv::Vui
{
// Colours are 32-bit ARGB values: alpha in bits 24-31, red 16-23, green 8-15, blue 0-7 (not premultiplied).
constexpr std::uint32_t ColorAlpha(std::uint32_t argb)
{
    return (argb >> 24) & 0xFFu;
}
constexpr std::uint32_t ColorRed(std::uint32_t argb)
{
    return (argb >> 16) & 0xFFu;
}
constexpr std::uint32_t ColorGreen(std::uint32_t argb)
{
    return (argb >> 8) & 0xFFu;
}
constexpr std::uint32_t ColorBlue(std::uint32_t argb)
{
    return argb & 0xFFu;
}

// "#RRGGBB" (opaque) or "#RRGGBBAA"; false for anything else.
bool ParseColor(std::string_view text, std::uint32_t& argb);

// Channel-wise linear blend, t in 0..1.
std::uint32_t BlendColor(std::uint32_t from, std::uint32_t to, float t);
}  // namespace Kiv::Vui
