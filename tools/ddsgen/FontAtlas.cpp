/*
 * Renders the characters 32 to 126 at one pixel size, packs their bitmaps row by row into an image
 * of fixed size and describes them in JSON text. Build does this in a single pass: the same pen
 * position places a glyph's texels and yields its bounds, so the image and the text stay in step.
 * The FreeType handles are held by smart pointers, which release them on each return. When Build
 * fails, out may already hold a size and part of the image, while json is assigned only on
 * success.
 */
#include "FontAtlas.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sstream>

namespace FontAtlas
{
namespace
{

constexpr std::uint32_t AtlasWidth = 512;
constexpr std::uint32_t AtlasHeight = 256;
constexpr int Padding = 2;  // empty texels around each glyph, so that filtering never reaches a neighbour

struct LibraryDeleter
{
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FaceDeleter
{
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};

// Keeps six significant digits, so 1.0 / 3 is written as 0.333333 and 0.5 as 0.5.
std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.6g", value);
    return text;
}

}  // namespace

bool Build(const std::string& fontPath, std::uint32_t pixelsPerEm, Result& out, std::string& error)
{
    FT_Library rawLibrary = nullptr;
    if (FT_Init_FreeType(&rawLibrary) != 0)
    {
        error = "FreeType cannot start";
        return false;
    }
    // Declared before the face so that it is destroyed after it: FT_Done_FreeType also destroys
    // the library's faces, and a later FT_Done_Face would touch freed memory.
    const std::unique_ptr<FT_LibraryRec_, LibraryDeleter> library(rawLibrary);
    FT_Face rawFace = nullptr;
    if (FT_New_Face(rawLibrary, fontPath.c_str(), 0, &rawFace) != 0)
    {
        error = "cannot read the font " + fontPath;
        return false;
    }
    const std::unique_ptr<FT_FaceRec_, FaceDeleter> face(rawFace);
    if (FT_Set_Pixel_Sizes(rawFace, 0, pixelsPerEm) != 0)
    {
        error = "the font has no scalable outlines";
        return false;
    }
    const double em = static_cast<double>(pixelsPerEm);
    out.width = AtlasWidth;
    out.height = AtlasHeight;
    out.rgba.assign(static_cast<std::size_t>(AtlasWidth) * AtlasHeight * 4, 0);
    for (std::size_t i = 0; i < out.rgba.size(); i += 4)
    {
        out.rgba[i] = out.rgba[i + 1] = out.rgba[i + 2] = 255;  // white; coverage goes to alpha
    }

    std::ostringstream glyphs;
    int penX = Padding;
    int penY = Padding;
    int rowHeight = 0;
    bool first = true;
    for (std::uint32_t code = 32; code <= 126; ++code)
    {
        // A glyph that fails to load gets no entry. A character the font lacks does not fail:
        // FreeType loads the font's missing-glyph shape for it.
        if (FT_Load_Char(rawFace, code, FT_LOAD_RENDER) != 0)
        {
            continue;
        }
        const FT_GlyphSlot slot = rawFace->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        // The advance is in 1/64 pixel: at 40 pixels per em, 1280 is 20 pixels, or 0.5 em.
        const double advance = static_cast<double>(slot->advance.x) / 64.0 / em;
        glyphs << (first ? "" : ",\n") << "    {\"unicode\": " << code
               << ", \"advance\": " << Number(advance);
        first = false;
        // A glyph without a bitmap, such as the space, gets an advance but no bounds, and the pen
        // stays where it is.
        if (bitmap.width > 0 && bitmap.rows > 0)
        {
            const int w = static_cast<int>(bitmap.width);
            const int h = static_cast<int>(bitmap.rows);
            // A glyph of width 40 still fits at penX 470 (470 + 40 + 2 = 512); from 471 on it
            // starts a new row, below the tallest glyph of the current one.
            if (penX + w + Padding > static_cast<int>(AtlasWidth))
            {
                penX = Padding;
                penY += rowHeight + Padding;
                rowHeight = 0;
            }
            if (penY + h + Padding > static_cast<int>(AtlasHeight))
            {
                error = "the glyphs do not fit the atlas";
                return false;
            }
            for (int y = 0; y < h; ++y)
            {
                for (int x = 0; x < w; ++x)
                {
                    const std::uint8_t coverage = bitmap.buffer[y * bitmap.pitch + x];
                    out.rgba[(static_cast<std::size_t>(penY + y) * AtlasWidth + penX + x) * 4 + 3] = coverage;
                }
            }
            // The quad covers the bitmap and one texel of its padding, so that its anti-aliased edge is
            // whole.
            const double left = (slot->bitmap_left - 1) / em;
            const double right = (slot->bitmap_left + w + 1) / em;
            // At 40 pixels per em, a glyph 28 rows high standing on the baseline has bitmap_top
            // 28, which gives top 29 / 40 = 0.725 and bottom -1 / 40 = -0.025.
            const double top = (slot->bitmap_top + 1) / em;
            const double bottom = (slot->bitmap_top - h - 1) / em;
            const int atlasLeft = penX - 1;
            const int atlasRight = penX + w + 1;
            // With penY 2 and h 28 this gives 255 and the bottom 225: 30 texels, the glyph and one
            // on either side, matching the plane bounds.
            const int atlasTop = static_cast<int>(AtlasHeight) - (penY - 1);  // y up from the bottom row
            const int atlasBottom = static_cast<int>(AtlasHeight) - (penY + h + 1);
            glyphs << ", \"planeBounds\": {\"left\": " << Number(left) << ", \"bottom\": " << Number(bottom)
                   << ", \"right\": " << Number(right) << ", \"top\": " << Number(top) << "}"
                   << ", \"atlasBounds\": {\"left\": " << atlasLeft << ", \"bottom\": " << atlasBottom
                   << ", \"right\": " << atlasRight << ", \"top\": " << atlasTop << "}";
            penX += w + Padding;
            rowHeight = std::max(rowHeight, h);
        }
        glyphs << "}";
    }
    const FT_Size_Metrics& metrics = rawFace->size->metrics;
    std::ostringstream json;
    json << "{\n  \"atlas\": {\"type\": \"softmask\", \"size\": " << pixelsPerEm
         << ", \"width\": " << AtlasWidth << ", \"height\": " << AtlasHeight
         << ", \"yOrigin\": \"bottom\"},\n"
         << "  \"metrics\": {\"emSize\": 1, \"lineHeight\": " << Number(metrics.height / 64.0 / em)
         << ", \"ascender\": " << Number(metrics.ascender / 64.0 / em)
         << ", \"descender\": " << Number(metrics.descender / 64.0 / em) << "},\n"
         << "  \"glyphs\": [\n"
         << glyphs.str() << "\n  ]\n}\n";
    out.json = json.str();
    return true;
}

}  // namespace FontAtlas
