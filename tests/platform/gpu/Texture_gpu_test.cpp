// Every texture shape uploads its initial data subresource by subresource (array item first, then mip)
// and reads back unchanged; mips can be generated on the GPU.
#include <gtest/gtest.h>

#include "GpuTestHelpers.h"

namespace Kiv::Gpu::Test
{
namespace
{

// One device serves all the shapes. For each, the test builds the initial bytes, creates the
// texture, checks the dimension of its default view, then compares every subresource with what
// went in.
TEST(GpuTexture, EveryShapeRoundTripsItsSubresources)
{
    auto device = MakeDevice();
    ASSERT_NE(device, nullptr);
    struct Case
    {
        const char* name;
        TextureDimension dimension;
        uint32_t width, height, depth, arraySize, mips;
        uint32_t misc;
        ViewDimension expectedView;
    };
    // Cube faces count as array items, so 6 is one cube and 12 is an array of two.
    const Case cases[] = {
        {"1D with mips", TextureDimension::Texture1D, 4, 1, 1, 1, 3, 0, ViewDimension::Texture1D},
        {"1D array", TextureDimension::Texture1D, 4, 1, 1, 2, 1, 0, ViewDimension::Texture1DArray},
        {"2D with mips", TextureDimension::Texture2D, 4, 2, 1, 1, 3, 0, ViewDimension::Texture2D},
        {"2D array with mips", TextureDimension::Texture2D, 2, 2, 1, 3, 2, 0, ViewDimension::Texture2DArray},
        {"cube", TextureDimension::Texture2D, 2, 2, 1, 6, 1, MiscFlags::TextureCube,
         ViewDimension::TextureCube},
        {"cube array", TextureDimension::Texture2D, 2, 2, 1, 12, 2, MiscFlags::TextureCube,
         ViewDimension::TextureCubeArray},
        {"3D with mips", TextureDimension::Texture3D, 2, 2, 2, 1, 2, 0, ViewDimension::Texture3D},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TextureDesc td;
        td.dimension = c.dimension;
        td.width = c.width;
        td.height = c.height;
        td.depth = c.depth;
        td.arraySize = c.arraySize;
        td.mipLevels = c.mips;
        td.format = Format::R8G8B8A8_Unorm;
        td.usage = Usage::Immutable;
        td.bindFlags = BindFlags::ShaderResource;
        td.miscFlags = c.misc;
        // Subresource s holds bytes s*16 + i, so a swapped or shifted subresource shows.
        std::vector<std::vector<uint8_t>> data;
        std::vector<SubresourceData> init;
        // The slice loop must stay outside the mip loop, because init is a flat array in the order
        // mip + slice * mips. With 2 mips, slice 1 mip 0 is entry 2.
        for (uint32_t slice = 0; slice < c.arraySize; ++slice)
        {
            for (uint32_t mip = 0; mip < c.mips; ++mip)
            {
                // Each mip halves the size but stops at 1: in the 4x2 case, mip 2 has width 4 >> 2
                // = 1 and height 2 >> 2 = 0, raised to 1.
                const uint32_t w = std::max(1u, c.width >> mip);
                const uint32_t h =
                    c.dimension == TextureDimension::Texture1D ? 1 : std::max(1u, c.height >> mip);
                // Depth shrinks with the mip for 3D textures only; array items keep their number
                // at every mip.
                const uint32_t d =
                    c.dimension == TextureDimension::Texture3D ? std::max(1u, c.depth >> mip) : 1;
                std::vector<uint8_t> bytes(w * h * d * 4);
                const auto sub = static_cast<uint8_t>(mip + slice * c.mips);
                for (size_t i = 0; i < bytes.size(); ++i)
                {
                    bytes[i] = static_cast<uint8_t>(sub * 16 + i);
                }
                data.push_back(bytes);
                // The pitches are in bytes, at 4 bytes a texel: a 4x2 mip has rows of 16 and a
                // slice of 32.
                init.push_back({data.back().data(), w * 4, w * h * 4});
            }
        }
        // Takes the pointers from data once it has stopped growing. Both vectors got one entry per
        // subresource, so the indices match.
        for (size_t i = 0; i < init.size(); ++i)
        {
            init[i].data = data[i].data();
        }
        std::shared_ptr<Texture> texture;
        ASSERT_EQ(device->CreateTexture(td, init.data(), &texture), Result::Ok) << LastErrorMessage();
        std::shared_ptr<ShaderResourceView> srv;
        // Passing no view description leaves the choice of dimension to the device, which is what
        // expectedView checks.
        ASSERT_EQ(device->CreateShaderResourceView(texture, nullptr, &srv), Result::Ok) << LastErrorMessage();
        EXPECT_EQ(srv->Desc().dimension, c.expectedView);
        for (uint32_t sub = 0; sub < texture->SubresourceCount(); ++sub)
        {
            SCOPED_TRACE(sub);
            // data has arraySize * mips entries, 24 for the cube array, so this index relies on
            // SubresourceCount giving the same number.
            EXPECT_EQ(ReadPixels(*device, *texture, sub), data[sub]);
        }
    }
    EXPECT_EQ(device->GlErrorCount(), 0u) << device->LastGlError();
}

// Fills level 0 of a 2x2 texture after creation, generates level 1 through a view and compares
// that single texel with the average of the four.
TEST(GpuTexture, GenerateMipsAveragesLevelZero)
{
    auto device = MakeDevice();
    ASSERT_NE(device, nullptr);
    TextureDesc td;
    td.width = td.height = 2;
    td.mipLevels = 2;
    td.format = Format::R8G8B8A8_Unorm;
    td.bindFlags = BindFlags::ShaderResource | BindFlags::RenderTarget;
    td.miscFlags = MiscFlags::GenerateMips;
    std::shared_ptr<Texture> texture;
    ASSERT_EQ(device->CreateTexture(td, nullptr, &texture), Result::Ok);
    // Red averages (0 + 200 + 0 + 200) / 4 = 100, green (0 + 0 + 100 + 100) / 4 = 50 and blue 40 /
    // 4 = 10.
    const uint8_t texels[16] = {0, 0, 0, 255, 200, 0, 0, 255, 0, 100, 0, 255, 200, 100, 40, 255};
    // The row pitch is 8 bytes, two texels of 4 bytes.
    ASSERT_EQ(device->ImmediateContext().UpdateSubresource(texture.get(), 0, texels, 8, 0), Result::Ok);
    std::shared_ptr<ShaderResourceView> srv;
    ASSERT_EQ(device->CreateShaderResourceView(texture, nullptr, &srv), Result::Ok);
    ASSERT_EQ(device->ImmediateContext().GenerateMips(srv.get()), Result::Ok);
    const auto mip1 = ReadPixels(*device, *texture, 1);
    ASSERT_EQ(mip1.size(), 4u);
    // A tolerance of 1 leaves room for the rounding of the GPU's filter.
    EXPECT_NEAR(mip1[0], 100, 1);
    EXPECT_NEAR(mip1[1], 50, 1);
    EXPECT_NEAR(mip1[2], 10, 1);
    EXPECT_EQ(device->GlErrorCount(), 0u) << device->LastGlError();
}

}  // namespace
}  // namespace Kiv::Gpu::Test
