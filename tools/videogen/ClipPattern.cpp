/*
 * Computes a pixel's colour from its position, the picture size and the frame index alone, without
 * stored state, so the same arguments give the same colour to whoever draws or checks a picture.
 * ColourAt is the single definition of the pattern: FillFrame calls it for each pixel and Probes
 * at the centres of the bars and index blocks. ReadFrameIndex does the reverse for the index row.
 * They share BarsBottom and IndexBottom, so moving a boundary moves it for all.
 */
#include "ClipPattern.h"

#include <algorithm>
#include <cmath>

namespace ClipPattern
{
namespace
{

int BarsBottom(int height)
{
    return height * 5 / 8;
}

int IndexBottom(int height)
{
    return height * 7 / 8;
}

std::uint8_t Clamp(int v)
{
    return static_cast<std::uint8_t>(std::clamp(v, 0, 255));
}

}  // namespace

Rgb ColourAt(int x, int y, int width, int height, int frameIndex, bool detail)
{
    Rgb colour = StripColour;
    // The clamp keeps the column valid for the colour table and the shift below even when x lies
    // outside the picture; max avoids a division by zero.
    const int column = std::clamp(x * BarCount / std::max(width, 1), 0, BarCount - 1);
    if (y < BarsBottom(height))
    {
        colour = BarColours[static_cast<std::size_t>(column)];
    }
    else if (y < IndexBottom(height))
    {
        // Column 0 tests bit 7: frame 5 (00000101) turns columns 5 and 7 white.
        const bool set = ((frameIndex >> (IndexBits - 1 - column)) & 1) != 0;
        colour = set ? Rgb{255, 255, 255} : Rgb{0, 0, 0};
    }
    if (!detail)
    {
        return colour;
    }
    // Waves that drift with the frame, plus grain from a hash of the position and frame.
    const double t = frameIndex * 0.15;
    const double wave = 40.0 * std::sin(x * 0.045 + t) * std::cos(y * 0.06 - t * 0.7) +
                        25.0 * std::sin((x + y) * 0.021 + t * 1.3);
    std::uint32_t h = static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u ^
                      static_cast<std::uint32_t>(frameIndex) * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    const int grain = static_cast<int>(h & 31u) - 16;
    const int offset = static_cast<int>(wave) + grain;
    // Halving and adding 64 leaves 64 to 191; offset spans about -81 to 80, so red can still reach
    // -17 or 271 and needs the clamp.
    return {Clamp(colour.r / 2 + 64 + offset), Clamp(colour.g / 2 + 64 + offset / 2),
            Clamp(colour.b / 2 + 64 - offset)};
}

void FillFrame(std::vector<std::uint8_t>& rgb, int width, int height, int frameIndex, bool detail)
{
    rgb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    std::size_t i = 0;
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const Rgb c = ColourAt(x, y, width, height, frameIndex, detail);
            rgb[i++] = c.r;
            rgb[i++] = c.g;
            rgb[i++] = c.b;
        }
    }
}

std::vector<Probe> Probes(int width, int height, int frameIndex)
{
    std::vector<Probe> probes;
    // For height 360 the boundaries are 225 and 315, and the three centres 112, 270 and 337.
    const int barsY = BarsBottom(height) / 2;
    const int indexY = (BarsBottom(height) + IndexBottom(height)) / 2;
    const int stripY = (IndexBottom(height) + height) / 2;
    for (int i = 0; i < BarCount; ++i)
    {
        const int x = (2 * i + 1) * width / (2 * BarCount);
        probes.push_back({x, barsY, ColourAt(x, barsY, width, height, frameIndex)});
        probes.push_back({x, indexY, ColourAt(x, indexY, width, height, frameIndex)});
    }
    probes.push_back({width / 2, stripY, StripColour});
    return probes;
}

int ReadFrameIndex(const std::function<Rgb(int, int)>& pixel, int width, int height)
{
    const int y = (BarsBottom(height) + IndexBottom(height)) / 2;
    int index = 0;
    for (int i = 0; i < IndexBits; ++i)
    {
        const Rgb c = pixel((2 * i + 1) * width / (2 * IndexBits), y);
        // Earlier bits move up, so the leftmost block ends as bit 7. The threshold halfway between
        // black and white tolerates coding errors.
        index = (index << 1) | ((c.r + c.g + c.b) / 3 > 128 ? 1 : 0);
    }
    return index;
}

}  // namespace ClipPattern
