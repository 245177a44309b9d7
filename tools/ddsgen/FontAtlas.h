#pragma once
// The engine font's atlas, rendered from a TrueType font with FreeType: the printable ASCII glyphs
// (32 to 126) packed into one RGBA8 image (white, coverage in alpha) and the font file the renderer reads
// ("atlas" size, "metrics" in em units, "glyphs" with advance, quad bounds in em units and atlas bounds in
// pixels, y up).
#include <cstdint>
#include <string>
#include <vector>

namespace FontAtlas
{

struct Result
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;  // top row first
    std::string json;
};

// False (with a message) when the font cannot be read or the glyphs do not fit the atlas.
bool Build(const std::string& fontPath, std::uint32_t pixelsPerEm, Result& out, std::string& error);

}  // namespace FontAtlas
