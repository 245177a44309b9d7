#pragma once
#include <cstdint>

// One character of a font atlas: how far the pen moves after it, where its quad lies around the pen (em
// units, y up) and where its image lies in the atlas (0 to 1 of the atlas size, y up from the bottom).
// A glyph without an image (the space) has zero bounds.
struct Glyph
{
    std::uint32_t code = 0;
    float advance = 0.0f;
    float planeTop = 0.0f;
    float planeLeft = 0.0f;
    float planeBottom = 0.0f;
    float planeRight = 0.0f;
    float atlasTop = 0.0f;
    float atlasLeft = 0.0f;
    float atlasBottom = 0.0f;
    float atlasRight = 0.0f;
};
