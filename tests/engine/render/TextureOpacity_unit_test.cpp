// Which DDS images count as opaque (every sample alpha one), read through the render device on the GPU
// layer's null backend: the shadow passes draw the casters with such an albedo as depth alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "DdsWriter.h"
#include "RenderTestSupport.h"
#include "engine/render/RHIDevice.h"
#include "engine/render/Texture.h"

namespace
{

// RGBA texels, alpha 255 unless `seeThrough` names a texel (counted over all levels and faces) to set to 254.
std::vector<std::uint8_t> Texels(std::size_t count, std::size_t seeThrough = SIZE_MAX)
{
    std::vector<std::uint8_t> bytes(count * 4, 200);
    for (std::size_t i = 0; i < count; ++i)
    {
        bytes[i * 4 + 3] = i == seeThrough ? 254 : 255;
    }
    return bytes;
}

DdsWriter::Description WithMips(DdsWriter::Description description, std::uint32_t levels)
{
    description.mipCount = levels;
    description.headerFlags |= DdsWriter::HeaderFlagMipCount;
    description.caps |= DdsWriter::CapsComplex | DdsWriter::CapsMipmap;
    return description;
}

DdsWriter::Description Cube(DdsWriter::Description description)
{
    description.caps |= DdsWriter::CapsComplex;
    description.caps2 = DdsWriter::Caps2Cubemap | DdsWriter::Caps2AllFaces;
    return description;
}

TEST(TextureOpacity, OnlyImagesWhoseEverySampleHasAlphaOneAreOpaque)
{
    RenderTest::HeadlessDevice gpu{Kiv::Gpu::BackendKind::Null};
    ASSERT_TRUE(gpu.initialized);
    constexpr std::uint32_t BC1 = 71, B8G8R8X8 = 88, B8G8R8A8 = 87;
    struct Case
    {
        std::string name;
        DdsWriter::Description description;
        std::vector<std::uint8_t> data;
        bool opaque;
    };
    const std::vector<Case> cases = {
        {"RGBA, alpha 255 everywhere", DdsWriter::Rgba8(4, 4), Texels(16), true},
        {"RGBA, one texel 254", DdsWriter::Rgba8(4, 4), Texels(16, 9), false},
        {"BGRA through the extension header", DdsWriter::Dx10(B8G8R8A8, 4, 2), Texels(8), true},
        {"BGRA, the last texel 254", DdsWriter::Dx10(B8G8R8A8, 4, 2), Texels(8, 7), false},
        // 4x4, 2x2 and 1x1: 21 texels, the see-through one in the smallest level.
        {"mip chain, opaque", WithMips(DdsWriter::Rgba8(4, 4), 3), Texels(21), true},
        {"mip chain, the last level 254", WithMips(DdsWriter::Rgba8(4, 4), 3), Texels(21, 20), false},
        {"cube, opaque", Cube(DdsWriter::Rgba8(2, 2)), Texels(24), true},
        {"cube, the last face 254", Cube(DdsWriter::Rgba8(2, 2)), Texels(24, 22), false},
        // Without alpha the sample's alpha is one whatever the padding byte holds.
        {"BGRX", DdsWriter::Dx10(B8G8R8X8, 2, 2), std::vector<std::uint8_t>(16, 0), true},
        // Block-compressed alpha is not looked into: counted as possibly see-through.
        {"BC1", DdsWriter::Dx10(BC1, 4, 4), std::vector<std::uint8_t>(8, 0xFF), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> bytes = DdsWriter::Build(c.description, c.data);
        Texture texture;
        ASSERT_TRUE(gpu.device.CreateTextureFromDDS("Opacity", bytes.data(), bytes.size(), texture));
        EXPECT_EQ(texture.opaque, c.opaque);
    }
}

}  // namespace
