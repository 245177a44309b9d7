// The generated engine font and colour-grading table: every glyph of the font file finds its coverage in
// the atlas where the file says, at the size its quad says, and nothing else is drawn in the atlas; the
// grading table keeps the order of the colours it maps.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace
{

namespace fs = std::filesystem;

std::vector<std::uint8_t> ReadFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST(FontAtlas, GlyphsSitWhereTheFontFileSaysAtTheirQuadsSize)
{
    const char* bin = std::getenv("KIV_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    const fs::path text = fs::path(bin) / "Assets" / "Text";
    const std::vector<std::uint8_t> json = ReadFile(text / "comic.json");
    const std::vector<std::uint8_t> dds = ReadFile(text / "comic.dds");
    ASSERT_FALSE(json.empty());
    const nlohmann::json font = nlohmann::json::parse(json.begin(), json.end());
    const std::uint32_t width = font["atlas"]["width"];
    const std::uint32_t height = font["atlas"]["height"];
    const double pixelsPerEm = font["atlas"]["size"];
    // A legacy RGBA8 file: magic and 124-byte header, then the rows top first.
    ASSERT_EQ(dds.size(), 128u + std::size_t{width} * height * 4);
    std::uint32_t header[3];
    std::memcpy(header, dds.data(), sizeof(header));
    EXPECT_EQ(header[0], 0x20534444u);
    auto coverage = [&](std::uint32_t x, std::uint32_t rowFromTop)
    { return dds[128 + (std::size_t{rowFromTop} * width + x) * 4 + 3]; };

    EXPECT_GT(font["metrics"]["lineHeight"].get<double>(), font["metrics"]["ascender"].get<double>());
    EXPECT_LT(font["metrics"]["descender"].get<double>(), 0.0);
    std::vector<bool> claimed(std::size_t{width} * height, false);
    std::size_t drawn = 0;
    for (const nlohmann::json& glyph : font["glyphs"])
    {
        const int code = glyph["unicode"];
        ASSERT_GE(code, 32);
        ASSERT_LE(code, 126);
        ASSERT_GT(glyph["advance"].get<double>(), 0.0) << code;
        if (!glyph.contains("planeBounds"))
        {
            EXPECT_EQ(code, 32) << "only the space draws nothing";
            continue;
        }
        ++drawn;
        const auto& plane = glyph["planeBounds"];
        const auto& atlas = glyph["atlasBounds"];
        const int left = atlas["left"];
        const int right = atlas["right"];
        const int bottom = atlas["bottom"];  // y up from the bottom row
        const int top = atlas["top"];
        ASSERT_TRUE(left >= 0 && right <= static_cast<int>(width) && bottom >= 0 &&
                    top <= static_cast<int>(height))
            << code;
        EXPECT_NEAR((plane["right"].get<double>() - plane["left"].get<double>()) * pixelsPerEm, right - left,
                    1e-3)
            << code;
        EXPECT_NEAR((plane["top"].get<double>() - plane["bottom"].get<double>()) * pixelsPerEm, top - bottom,
                    1e-3)
            << code;
        std::uint32_t inside = 0;
        for (int y = bottom; y < top; ++y)
        {
            for (int x = left; x < right; ++x)
            {
                const auto rowFromTop = static_cast<std::uint32_t>(static_cast<int>(height) - 1 - y);
                inside = std::max<std::uint32_t>(inside, coverage(static_cast<std::uint32_t>(x), rowFromTop));
                claimed[std::size_t{rowFromTop} * width + static_cast<std::size_t>(x)] = true;
            }
        }
        EXPECT_GT(inside, 128u) << "glyph " << code << " has no coverage where the file places it";
    }
    EXPECT_EQ(drawn, 94u);
    for (std::uint32_t y = 0; y < height; ++y)
    {
        for (std::uint32_t x = 0; x < width; ++x)
        {
            if (!claimed[std::size_t{y} * width + x])
            {
                ASSERT_EQ(coverage(x, y), 0) << "coverage outside every glyph at " << x << ", " << y;
            }
        }
    }
}

}  // namespace

namespace
{

// The default colour-grading table: 16 slices of 16 x 16 side by side (red across a slice, green down,
// blue from slice to slice). Black stays black, white stays near white, and every channel grows with its
// input, so the grade keeps the order of the colours it maps.
TEST(ColourGradingTable, IsAMonotonicStripOfSixteenSlices)
{
    const char* bin = std::getenv("KIV_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    const std::vector<std::uint8_t> dds = ReadFile(fs::path(bin) / "Assets" / "Textures" / "LUT1.dds");
    ASSERT_EQ(dds.size(), 128u + 256u * 16u * 4u);
    std::uint32_t size[2];
    std::memcpy(size, dds.data() + 12, sizeof(size));  // height, then width
    EXPECT_EQ(size[0], 16u);
    EXPECT_EQ(size[1], 256u);
    auto texel = [&](int r, int g, int b, int channel)
    { return dds[128 + (static_cast<std::size_t>(g) * 256 + b * 16 + r) * 4 + channel]; };
    EXPECT_EQ(texel(0, 0, 0, 0), 0);
    EXPECT_EQ(texel(0, 0, 0, 1), 0);
    EXPECT_EQ(texel(0, 0, 0, 2), 0);
    EXPECT_GE(texel(15, 15, 15, 1), 250);
    for (int step = 1; step < 16; ++step)
    {
        EXPECT_GE(texel(step, 7, 7, 0), texel(step - 1, 7, 7, 0)) << step;
        EXPECT_GE(texel(7, step, 7, 1), texel(7, step - 1, 7, 1)) << step;
        EXPECT_GE(texel(7, 7, step, 2), texel(7, 7, step - 1, 2)) << step;
    }
    // The red output depends on red alone.
    EXPECT_EQ(texel(9, 2, 13, 0), texel(9, 14, 1, 0));
}

}  // namespace
