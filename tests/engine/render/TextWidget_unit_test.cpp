// Fonts and text widgets on the CPU: the font file reader (glyph keys, atlas fractions, limits and the
// JSON library's errors) and the widget's transform and mesh (line feeds, spaces, bytes without glyphs,
// the vertex and index order).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "engine/render/Font.h"
#include "engine/render/TextWidget.h"

namespace
{

// A font with a 100 x 50 atlas, line height 1.25, glyphs A (advance 0.5), B (0.625) and, when asked, a
// space of advance 0.25.
std::string FontText(bool withSpace)
{
    std::string glyphs =
        R"({"unicode": 65, "advance": 0.5,
            "planeBounds": {"left": 0.05, "bottom": -0.1, "right": 0.45, "top": 0.7},
            "atlasBounds": {"left": 10, "bottom": 5, "right": 30, "top": 45}},
           {"unicode": 66, "advance": 0.625,
            "planeBounds": {"left": 0.0, "bottom": 0.0, "right": 0.5, "top": 0.75},
            "atlasBounds": {"left": 50, "bottom": 0, "right": 100, "top": 50}})";
    if (withSpace)
    {
        glyphs += R"(, {"unicode": 32, "advance": 0.25})";
    }
    return R"({"atlas": {"width": 100, "height": 50},
               "metrics": {"lineHeight": 1.25, "ascender": 0.9, "descender": -0.3},
               "glyphs": [)" +
           glyphs + "]}";
}

std::shared_ptr<Font> MakeFont(bool withSpace)
{
    auto font = std::make_shared<Font>();
    EXPECT_TRUE(ReadFontFile(FontText(withSpace), *font));
    return font;
}

TEST(FontFile, ReadsMetricsGlyphsAndAtlasFractions)
{
    const std::shared_ptr<Font> font = MakeFont(true);
    EXPECT_FLOAT_EQ(font->lineHeight, 1.25f);
    EXPECT_FLOAT_EQ(font->ascender, 0.9f);
    EXPECT_FLOAT_EQ(font->descender, -0.3f);
    EXPECT_EQ(font->GetGlyphCount(), 3u);
    const Glyph* a = font->FindGlyph('A');
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->code, 65u);
    EXPECT_FLOAT_EQ(a->planeTop, 0.7f);
    EXPECT_FLOAT_EQ(a->planeBottom, -0.1f);
    EXPECT_FLOAT_EQ(a->atlasLeft, 0.1f);    // 10 / 100
    EXPECT_FLOAT_EQ(a->atlasRight, 0.3f);   // 30 / 100
    EXPECT_FLOAT_EQ(a->atlasBottom, 0.1f);  // 5 / 50
    EXPECT_FLOAT_EQ(a->atlasTop, 0.9f);     // 45 / 50
    // The space has no image: zero bounds.
    const Glyph* space = font->FindGlyph(' ');
    ASSERT_NE(space, nullptr);
    EXPECT_FLOAT_EQ(space->advance, 0.25f);
    EXPECT_EQ(space->atlasRight, 0.0f);
    EXPECT_EQ(font->FindGlyph('C'), nullptr);
}

TEST(FontFile, KeysAreTheLowByteAndTheFirstEntryStays)
{
    Font font;
    // 321 is 0x141: its key is 0x41, the A, which is already there.
    ASSERT_TRUE(ReadFontFile(R"({"atlas": {"width": 0, "height": 0}, "metrics": {"lineHeight": 1,
        "ascender": 1, "descender": 0}, "glyphs": [
        {"unicode": 65, "advance": 1.0, "planeBounds": {"left": 0, "bottom": 0, "right": 1, "top": 1},
         "atlasBounds": {"left": 4, "bottom": 4, "right": 8, "top": 8}},
        {"unicode": 321, "advance": 2.0},
        {"unicode": 233, "advance": 3.0}]})",
                             font));
    EXPECT_EQ(font.GetGlyphCount(), 2u);
    EXPECT_FLOAT_EQ(font.FindGlyph('A')->advance, 1.0f);
    // An atlas size of 0 gives fractions of 0 rather than infinities.
    EXPECT_EQ(font.FindGlyph('A')->atlasRight, 0.0f);
    EXPECT_FLOAT_EQ(font.FindGlyph(233)->advance, 3.0f);
}

TEST(FontFile, MalformedFilesThrowTheLibrarysErrorsAndLimitsRefuse)
{
    struct Case
    {
        const char* name;
        std::string text;
        const char* message;  // part of the library's message
    };
    const std::vector<Case> throwing = {
        {"syntax", R"({"atlas": )", "parse error"},
        {"no advance",
         R"({"atlas": {"width": 1, "height": 1}, "metrics": {"lineHeight": 1, "ascender": 1, "descender": 0},
             "glyphs": [{"unicode": 65}]})",
         "type must be number, but is null"},
        {"string number", R"({"atlas": {"width": "1", "height": 1}, "metrics": {}, "glyphs": []})",
         "type must be number, but is string"},
    };
    for (const Case& c : throwing)
    {
        Font font;
        try
        {
            ReadFontFile(c.text, font);
            ADD_FAILURE() << c.name << " did not throw";
        }
        catch (const nlohmann::json::exception& error)
        {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << c.name << error.what();
        }
    }

    // Too deep or too large: refused before anything is read into the font.
    Font font;
    font.lineHeight = 7.0f;
    std::string deep = R"({"atlas": )";
    for (int i = 0; i < FontFileLimits::MaxNestingDepth + 2; ++i)
    {
        deep += "[";
    }
    deep += std::string(FontFileLimits::MaxNestingDepth + 2, ']') + "}";
    EXPECT_FALSE(ReadFontFile(deep, font));
    const std::string huge(FontFileLimits::MaxFileBytes + 1, ' ');
    EXPECT_FALSE(ReadFontFile(huge, font));
    EXPECT_EQ(font.lineHeight, 7.0f);
    EXPECT_EQ(font.GetGlyphCount(), 0u);
}

TEST(TextWidget, TransformRowsAndScaleTakesEffectAtTheNextPosition)
{
    TextWidget widget("Caption");
    CommonUtilities::Matrix4x4<float> transform;
    widget.GetTransform(transform);
    EXPECT_EQ(transform, CommonUtilities::Matrix4x4<float>());  // identity until placed
    widget.SetScale(16.0f);
    widget.GetTransform(transform);
    EXPECT_EQ(transform, CommonUtilities::Matrix4x4<float>());
    widget.SetPosition(25.0f, 40.0f);
    widget.GetTransform(transform);
    const float s = 16.0f * 1.3333334f;
    EXPECT_EQ(transform,
              CommonUtilities::Matrix4x4<float>({s, 0, 0, 0, 0, -s, 0, 0, 0, 0, 1, 0, 25, 40, 0, 1}));
    widget.SetScale(8.0f);
    widget.GetTransform(transform);
    EXPECT_FLOAT_EQ(transform(0, 0), s);
    EXPECT_FLOAT_EQ(transform(1, 1), -s);
}

TEST(TextWidget, MeshOfLinesSpacesAndMissingGlyphs)
{
    struct Case
    {
        const char* text;
        bool spaceGlyph;
        std::size_t quads;
        float secondPenX;  // pen x of the second quad
        float secondPenY;  // pen y of the second quad (0 on the first line)
    };
    const std::vector<Case> cases = {
        {"A\nB", false, 2, 0.0f, -1.25f},
        {"A B", true, 2, 0.5f + 0.25f, 0.0f},
        {"A B", false, 2, 0.5f, 0.0f},  // without glyph 32 the letters touch
        {"AxB", false, 2, 0.5f, 0.0f},  // a byte without glyph neither draws nor advances
        // UTF-8 is taken byte by byte: both bytes of the e with acute accent miss.
        {"A\xC3\xA9"
         "B",
         false, 2, 0.5f, 0.0f},
        {"A\n\nB", false, 2, 0.0f, -2.5f},
    };
    for (const Case& c : cases)
    {
        TextWidget widget("Text");
        widget.SetFont(MakeFont(c.spaceGlyph));
        widget.SetColor(1.0f, 0.5f, 0.25f, 1.0f);
        widget.SetText(c.text);
        EXPECT_TRUE(widget.IsDirty());
        EXPECT_TRUE(widget.BuildMesh());
        ASSERT_EQ(widget.GetVertices().size(), c.quads * 4) << c.text;
        ASSERT_EQ(widget.GetIndices().size(), c.quads * 6) << c.text;
        // The second quad is the B: its top-left corner sits at pen + (plane left, plane top - L).
        const MeshVertex& b = widget.GetVertices()[4];
        EXPECT_FLOAT_EQ(b.position[0], c.secondPenX + 0.0f) << c.text;
        EXPECT_FLOAT_EQ(b.position[1], c.secondPenY + 0.75f - 1.25f) << c.text;
    }
}

TEST(TextWidget, VertexAndIndexOrderOfAGlyph)
{
    TextWidget widget("Text");
    widget.SetFont(MakeFont(false));
    widget.SetColor(1.0f, 0.5f, 0.25f, 0.75f);
    widget.SetText("BA");
    ASSERT_TRUE(widget.BuildMesh());
    const std::vector<std::uint32_t> indices = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    EXPECT_EQ(widget.GetIndices(), indices);
    // The A after the B (advance 0.625): top-left, top-right, bottom-right, bottom-left.
    struct Corner
    {
        float x, y, u, v;
    };
    const float l = 1.25f;
    const Corner corners[4] = {{0.625f + 0.05f, 0.7f - l, 0.1f, 1.0f - 0.9f},
                               {0.625f + 0.45f, 0.7f - l, 0.3f, 1.0f - 0.9f},
                               {0.625f + 0.45f, -0.1f - l, 0.3f, 1.0f - 0.1f},
                               {0.625f + 0.05f, -0.1f - l, 0.1f, 1.0f - 0.1f}};
    for (int i = 0; i < 4; ++i)
    {
        const MeshVertex& v = widget.GetVertices()[4 + i];
        EXPECT_FLOAT_EQ(v.position[0], corners[i].x) << i;
        EXPECT_FLOAT_EQ(v.position[1], corners[i].y) << i;
        EXPECT_EQ(v.position[2], 0.0f);
        EXPECT_EQ(v.position[3], 1.0f);
        EXPECT_FLOAT_EQ(v.uv0[0], corners[i].u) << i;
        EXPECT_FLOAT_EQ(v.uv0[1], corners[i].v) << i;
        EXPECT_EQ(v.colour[3], 0.75f);
        EXPECT_EQ(v.normal[0], 0.0f);
    }

    // An empty text empties both lists and still succeeds.
    widget.SetText("");
    EXPECT_TRUE(widget.BuildMesh());
    EXPECT_TRUE(widget.GetVertices().empty());
    EXPECT_TRUE(widget.GetIndices().empty());
}

}  // namespace
