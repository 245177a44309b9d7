#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/render/Glyph.h"

class Texture;

// A pre-rendered font: line metrics in em units, one glyph per 8-bit character and the atlas image the
// glyphs are cut from.
class Font
{
public:
    // The glyph of the character, or null when the font has none.
    const Glyph* FindGlyph(std::uint8_t character) const
    {
        return present[character] ? &glyphs[character] : nullptr;
    }
    // Adds the glyph under the low 8 bits of its code unless a glyph already holds that key (the first one
    // read stays). True when it was added.
    bool AddGlyph(const Glyph& glyph);
    std::size_t GetGlyphCount() const { return count; }
    void ClearGlyphs();

    float lineHeight = 0.0f;
    float ascender = 0.0f;
    float descender = 0.0f;
    std::shared_ptr<Texture> atlas;

private:
    // Indexed by the character: one probe per text byte.
    std::array<Glyph, 256> glyphs{};
    std::array<bool, 256> present{};
    std::size_t count = 0;
};

// Limits of a font file: larger files and deeper nesting are refused before anything is read from them.
namespace FontFileLimits
{
constexpr std::size_t MaxFileBytes = 16u * 1024u * 1024u;
constexpr int MaxNestingDepth = 16;
}  // namespace FontFileLimits

// Reads a font file's text into the font: the atlas size ("atlas" "width" and "height"), the metrics
// ("metrics" "lineHeight", "ascender", "descender") and the glyphs ("glyphs": "unicode", "advance" and,
// for glyphs with an image, "planeBounds" and "atlasBounds"). The atlas bounds become fractions of the
// atlas size (0 for an atlas size of 0). False, with the font unchanged, for a text longer than
// FontFileLimits::MaxFileBytes or nested deeper than FontFileLimits::MaxNestingDepth. Malformed JSON and
// missing or non-numeric values throw the JSON library's exceptions ("type must be number, but is ...");
// glyphs read before such a value stay in the font.
bool ReadFontFile(std::string_view text, Font& font);
