#pragma once
// The cloud cards' texture: a bank of cumulus clouds on a flat base, four times as wide as high, white on top
// and greyer toward the base, on a fully transparent margin: the cards sample it wrapping, so a covered
// border texel would show as a streak along the opposite edge.
#include <cstdint>
#include <vector>

namespace CloudCard
{
constexpr std::uint32_t Width = 512;
constexpr std::uint32_t Height = 128;

// RGBA8 texels, rows top first; the colour is not premultiplied.
std::vector<std::uint8_t> Pixels();
}  // namespace CloudCard
