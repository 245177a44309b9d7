/*
 * Converts colour text to packed ARGB and mixes two packed colours channel by channel.
 */
#include "platform/vui/Color.h"

#include <cmath>

namespace Kiv::Vui
{
namespace
{
// Gives 0 to 15, or -1 for any other character, which ParseColor tests before combining digits.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
    {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f')
    {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F')
    {
        return c - 'A' + 10;
    }
    return -1;
}
}  // namespace

bool ParseColor(std::string_view text, std::uint32_t& argb)
{
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#')
    {
        return false;
    }
    // Alpha starts opaque and is overwritten only by a fourth pair. "#FF8000" fills FF, 80 and 00,
    // giving 0xFFFF8000.
    std::uint32_t channels[4] = {0, 0, 0, 0xFF};
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
    {
        const int high = HexDigit(text[i + 1]);
        const int low = HexDigit(text[i + 2]);
        if (high < 0 || low < 0)
        {
            return false;
        }
        channels[i / 2] = static_cast<std::uint32_t>(high * 16 + low);
    }
    argb = (channels[3] << 24) | (channels[0] << 16) | (channels[1] << 8) | channels[2];
    return true;
}

std::uint32_t BlendColor(std::uint32_t from, std::uint32_t to, float t)
{
    std::uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8)
    {
        const float a = static_cast<float>((from >> shift) & 0xFFu);
        const float b = static_cast<float>((to >> shift) & 0xFFu);
        // Rounds to nearest: 0 to 255 at 0.5 is 127.5, hence 128. The clamp stops a t outside 0..1
        // from spilling into neighbouring channels.
        const long mixed = std::lround(a + (b - a) * t);
        const long clamped = mixed < 0 ? 0 : (mixed > 255 ? 255 : mixed);
        result |= static_cast<std::uint32_t>(clamped) << shift;
    }
    return result;
}
}  // namespace Kiv::Vui
