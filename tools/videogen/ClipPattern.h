#pragma once
// The picture of the generated sample clips, shared by the clip writer and the tests that check what was
// decoded and drawn. Eight colour bars fill the top five eighths of the picture; below them eight blocks
// spell the frame's index in binary (most significant bit on the left, white for 1, black for 0); a
// mid-grey strip fills the last eighth. Every region is wide and flat, so lossy coding keeps the colour at
// its centre within a few levels.
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace ClipPattern
{

struct Rgb
{
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
};

constexpr int BarCount = 8;
constexpr int IndexBits = 8;  // frame indices 0 to 255 are spelled out (higher ones wrap)
constexpr Rgb StripColour{128, 128, 128};
constexpr std::array<Rgb, BarCount> BarColours = {{
    {255, 255, 255},
    {255, 255, 0},
    {0, 255, 255},
    {0, 255, 0},
    {255, 0, 255},
    {255, 0, 0},
    {0, 0, 255},
    {0, 0, 0},
}};

// The colour of one pixel of a frame. With detail, a moving texture of waves and grain covers the whole
// picture (the benchmark clip: it makes the encoder spend bits as on real footage).
Rgb ColourAt(int x, int y, int width, int height, int frameIndex, bool detail = false);

// The whole frame as tightly packed RGB bytes.
void FillFrame(std::vector<std::uint8_t>& rgb, int width, int height, int frameIndex, bool detail = false);

// A point at the centre of a region and the colour the pattern gives it there.
struct Probe
{
    int x = 0;
    int y = 0;
    Rgb colour;
};
// The centre of every bar, of every index block and of the strip, for that frame.
std::vector<Probe> Probes(int width, int height, int frameIndex);

// The frame index spelled by a picture, read at the centres of the index blocks through `pixel` (x, y).
int ReadFrameIndex(const std::function<Rgb(int, int)>& pixel, int width, int height);

}  // namespace ClipPattern
