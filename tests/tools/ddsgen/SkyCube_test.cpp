// The generated sky and environment cube maps: a cube file with every face and a full mip chain, a sky that
// runs from a pale horizon to a deeper zenith over a darker ground, and levels that blur it step by step
// down to the light an up-facing and a down-facing surface receive, which differ.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace
{

namespace fs = std::filesystem;

struct Texel
{
    int r, g, b;
    int Sum() const { return r + g + b; }
    int Blueness() const { return b - r; }
};

class CubeFile
{
public:
    explicit CubeFile(const fs::path& path)
    {
        std::ifstream file(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    std::uint32_t Header(std::size_t index) const  // 32-bit words after the magic
    {
        std::uint32_t value = 0;
        std::memcpy(&value, bytes.data() + 4 + index * 4, 4);
        return value;
    }
    std::uint32_t Size() const { return Header(3); }
    std::uint32_t Levels() const { return Header(6); }
    static std::size_t LevelBytes(std::uint32_t size, std::uint32_t level)
    {
        const std::size_t edge = std::max(1u, size >> level);
        return edge * edge * 4;
    }
    std::size_t FaceBytes() const
    {
        std::size_t total = 0;
        for (std::uint32_t level = 0; level < Levels(); ++level)
            total += LevelBytes(Size(), level);
        return total;
    }
    // Texel (x, y) (rows top first) of a level of a face (+x, -x, +y, -y, +z, -z).
    Texel At(std::uint32_t face, std::uint32_t level, std::uint32_t x, std::uint32_t y) const
    {
        std::size_t offset = 128 + face * FaceBytes();
        for (std::uint32_t l = 0; l < level; ++l)
            offset += LevelBytes(Size(), l);
        const std::uint32_t edge = std::max(1u, Size() >> level);
        offset += (static_cast<std::size_t>(y) * edge + x) * 4;
        return {bytes[offset], bytes[offset + 1], bytes[offset + 2]};
    }
    // The sharp sky towards the centre of texel (x, y) of a level: the mean of the four texels of level 0
    // around that direction.
    Texel SharpAt(std::uint32_t face, std::uint32_t level, std::uint32_t x, std::uint32_t y) const
    {
        const std::uint32_t scale = 1u << level;
        const std::uint32_t x0 = x * scale + scale / 2 - 1;
        const std::uint32_t y0 = y * scale + scale / 2 - 1;
        Texel sum{0, 0, 0};
        for (std::uint32_t dy = 0; dy < 2; ++dy)
        {
            for (std::uint32_t dx = 0; dx < 2; ++dx)
            {
                const Texel t = At(face, 0, x0 + dx, y0 + dy);
                sum = {sum.r + t.r, sum.g + t.g, sum.b + t.b};
            }
        }
        return {sum.r / 4, sum.g / 4, sum.b / 4};
    }
    Texel Centre(std::uint32_t face, std::uint32_t level) const
    {
        const std::uint32_t edge = std::max(1u, Size() >> level);
        return At(face, level, edge / 2, edge / 2);
    }

    std::vector<std::uint8_t> bytes;
};

constexpr std::uint32_t PlusX = 0, PlusY = 2, MinusY = 3, PlusZ = 4, MinusZ = 5;

class SkyCubeFiles : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        const char* bin = std::getenv("KIV_BIN_DIR");
        ASSERT_NE(bin, nullptr);
        cube = std::make_unique<CubeFile>(fs::path(bin) / "Assets" / "Textures" / GetParam());
        ASSERT_GE(cube->bytes.size(), 128u);
    }
    std::unique_ptr<CubeFile> cube;
};

TEST_P(SkyCubeFiles, AreCubeMapsWithEveryFaceAndAFullMipChain)
{
    std::uint32_t magic = 0;
    std::memcpy(&magic, cube->bytes.data(), 4);
    EXPECT_EQ(magic, 0x20534444u);
    EXPECT_EQ(cube->Header(0), 124u);
    const std::uint32_t size = cube->Size();
    EXPECT_EQ(cube->Header(2), size) << "square faces";
    ASSERT_GE(size, 64u) << "large enough to stay smooth on screen";
    EXPECT_EQ(size & (size - 1), 0u) << "a power of two, so every level halves";
    std::uint32_t fullChain = 1;
    for (std::uint32_t edge = size; edge > 1; edge /= 2)
        ++fullChain;
    EXPECT_EQ(cube->Levels(), fullChain);
    EXPECT_NE(cube->Header(1) & 0x20000u, 0u) << "the mip count is flagged as present";
    EXPECT_EQ(cube->Header(26) & 0x400008u, 0x400008u) << "caps: complex and mipmapped";
    EXPECT_EQ(cube->Header(27), 0x200u | 0xFE00u) << "caps2: a cube with all six faces";
    EXPECT_EQ(cube->bytes.size(), 128u + 6 * cube->FaceBytes());
}

TEST_P(SkyCubeFiles, SkyRunsFromHorizonToZenithOverADarkerGround)
{
    const std::uint32_t edge = cube->Size();
    const Texel zenith = cube->Centre(PlusY, 0);
    const Texel nadir = cube->Centre(MinusY, 0);
    // The side faces: their top row looks 45 degrees up, the row just above the middle at the horizon.
    for (std::uint32_t face : {PlusX, PlusZ, MinusZ})
    {
        SCOPED_TRACE(face);
        const Texel high = cube->At(face, 0, edge / 2, 0);
        const Texel horizon = cube->At(face, 0, edge / 2, edge / 2 - 1);
        const Texel low = cube->At(face, 0, edge / 2, edge - 1);
        EXPECT_GT(zenith.Blueness(), high.Blueness());
        EXPECT_GT(high.Blueness(), horizon.Blueness() + 10) << "a gradient, not one colour";
        EXPECT_GT(horizon.Sum(), low.Sum() + 60) << "the ground is darker than the horizon";
        EXPECT_GE(low.Sum(), nadir.Sum());
        // Every direction of one height has one colour: the sky does not turn with the face.
        const Texel reference = cube->At(PlusX, 0, edge / 2, edge / 4);
        const Texel same = cube->At(face, 0, edge / 2, edge / 4);
        EXPECT_EQ(same.Sum(), reference.Sum());
    }
}

TEST_P(SkyCubeFiles, EachLevelIsBlurredFurtherDownToTheLightOfAFacing)
{
    // The first blurred level is still nearly the sharp sky (smooth surfaces reflect it): just above and
    // just below the horizon on a wall, and in the middle of the sky above.
    const std::uint32_t last = cube->Levels() - 1;
    const std::uint32_t edge = cube->Size() / 2;
    for (const auto& [face, x, y] :
         {std::tuple{PlusX, edge / 2, edge / 2 - 1}, std::tuple{PlusX, edge / 2, edge / 2},
          std::tuple{PlusX, edge / 2, edge / 4}, std::tuple{PlusY, edge / 2, edge / 2}})
    {
        SCOPED_TRACE(::testing::Message() << "face " << face << " texel " << x << ", " << y);
        EXPECT_NEAR(cube->At(face, 1, x, y).Blueness(), cube->SharpAt(face, 1, x, y).Blueness(), 4);
        EXPECT_NEAR(cube->At(face, 1, x, y).Sum(), cube->SharpAt(face, 1, x, y).Sum(), 8);
    }

    // The last level holds what a surface of each facing receives: up-facing sees the sky, down-facing the
    // ground, a wall half of each.
    const Texel up = cube->Centre(PlusY, last);
    const Texel down = cube->Centre(MinusY, last);
    const Texel side = cube->Centre(PlusX, last);
    EXPECT_GT(up.Sum(), down.Sum() + 60);
    EXPECT_GT(up.Blueness(), down.Blueness() + 20);
    EXPECT_GT(side.Sum(), down.Sum());
    EXPECT_LT(side.Sum(), up.Sum());
    EXPECT_GT(up.Sum(), cube->Centre(PlusY, 0).Sum() + 10) << "the pale horizon is part of the up light";
    for (std::uint32_t face : {1u, PlusZ, MinusZ})
    {
        EXPECT_EQ(cube->Centre(face, last).Sum(), side.Sum()) << "every wall gets the same light";
    }
}

INSTANTIATE_TEST_SUITE_P(Generated, SkyCubeFiles,
                         ::testing::Values("T_EN_Cubemap_01.dds", "T_EN_Cubemap_03.dds"),
                         [](const ::testing::TestParamInfo<const char*>& info)
                         { return info.index == 0 ? std::string("Sky") : std::string("Environment"); });

}  // namespace
