#pragma once
// The folded frame against the frame of one pass per step: the separate passes draw the reference picture,
// and each fold alone, and all of them together, must draw it within the difference measured for that fold.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

class GraphicsEngine;

namespace RenderTest
{

// A set of FrameFold bits and how far its picture may lie from the separate passes': the share of pixels
// where any of red, green and blue differs, and the share where one differs by more than
// FoldedFrameTolerance levels. A fold's own rounding (light summed in 32-bit floats instead of being stored
// in half floats between passes, filters of another width) moves pixels by a level or two; a few pixels on
// edges move further, where a slightly different input tips the anti-aliasing's choice of blend.
struct FoldBound
{
    const char* name;
    std::uint32_t folds;
    double share;
    double shareBeyond;
};
constexpr int FoldedFrameTolerance = 3;

// Draws the picture (`render` returns the back buffer, RGBA8) with no fold and compares it with the
// reference image `referenceName` (written from it under KIV_UPDATE_REFERENCE_IMAGES); then draws it with
// each bound's folds and compares that with the separate passes' picture of this run within the bound,
// and with the reference within the bound plus the reference images' own allowance for another processor's
// rounding (a few levels on 0.5% of the pixels). Leaves every fold on.
void ExpectFoldsKeepThePicture(GraphicsEngine& graphics,
                               const std::function<std::vector<std::uint8_t>()>& render, std::uint32_t width,
                               std::uint32_t height, const std::string& referenceName,
                               std::span<const FoldBound> bounds);

}  // namespace RenderTest
