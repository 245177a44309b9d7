// Samplers and views: comparison sampling with a border, views whose format or mip range differ from
// their texture, and the A8 / BGRX swizzles.
#include <gtest/gtest.h>

#include <cstring>

#include "GpuTestHelpers.h"

namespace Kiv::Gpu::Test
{
namespace
{

// Fixture for tests that sample a texture and look at the resulting pixels. SetUp makes the device
// and the shared vertex shader, Run does one pass and reads it back, and TearDown fails the test
// on any GL error, even if the pixels were right.
class GpuSampling : public ::testing::Test
{
protected:
    void SetUp() override
    {
        device = MakeDevice();
        ASSERT_NE(device, nullptr);
        vs = MakeShader(*device, ShaderStage::Vertex, FullScreenVs);
    }
    void TearDown() override
    {
        // TearDown also runs when SetUp stopped at its fatal check, and then there is no device to
        // ask.
        if (device)
        {
            EXPECT_EQ(device->GlErrorCount(), 0u) << device->LastGlError();
        }
    }
    // Draws a full-screen pass with `ps` reading `view` at t0 (sampler s0 when given) into a new target.
    std::vector<uint8_t> Run(const std::string& ps, ShaderResourceView* view, Sampler* sampler,
                             uint32_t width, uint32_t height)
    {
        Target target = MakeTarget(*device, width, height);
        auto pixel = MakeShader(*device, ShaderStage::Pixel, ps);
        DeviceContext& ctx = device->ImmediateContext();
        BindTarget(ctx, target);
        ctx.SetShader(ShaderStage::Vertex, vs.get());
        ctx.SetShader(ShaderStage::Pixel, pixel.get());
        // The setters take arrays of raw pointers, so a single view or sampler is wrapped in an
        // array of one. The sampler may be null: the tests that pass none read with texelFetch,
        // which ignores sampler state.
        ShaderResourceView* views[] = {view};
        ctx.SetShaderResources(ShaderStage::Pixel, 0, 1, views);
        Sampler* samplers[] = {sampler};
        ctx.SetSamplers(ShaderStage::Pixel, 0, 1, samplers);
        ctx.SetPrimitiveTopology(PrimitiveTopology::TriangleList);
        ctx.Draw(3, 0);
        // The context holds what is bound, so it is cleared before the pixel shader and the target
        // go out of scope. The next pass also starts from default state.
        ctx.ClearState();
        return ReadPixels(*device, *target.texture);
    }

    // Members are destroyed in reverse order, so the shader is released before the device that
    // made it.
    std::unique_ptr<Device> device;
    std::shared_ptr<Shader> vs;
};

// Renders a depth map, then samples the same texture through a comparison sampler, as a shadow
// pass does.
TEST_F(GpuSampling, ComparisonSamplerWithBorderReadsLikeAShadowMap)
{
    // A 2x1 depth map: 0.75 on the left, 0.25 on the right.
    TextureDesc td;
    td.width = 2;
    td.height = 1;
    // The typeless format lets one texture have both a depth view for writing and a shader view
    // for sampling.
    td.format = Format::R32_Typeless;
    td.bindFlags = BindFlags::DepthStencil | BindFlags::ShaderResource;
    std::shared_ptr<Texture> depth;
    ASSERT_EQ(device->CreateTexture(td, nullptr, &depth), Result::Ok) << LastErrorMessage();
    std::shared_ptr<DepthStencilView> dsv;
    ASSERT_EQ(device->CreateDepthStencilView(depth, nullptr, &dsv), Result::Ok) << LastErrorMessage();
    std::shared_ptr<ShaderResourceView> srv;
    ASSERT_EQ(device->CreateShaderResourceView(depth, nullptr, &srv), Result::Ok) << LastErrorMessage();
    DeviceContext& ctx = device->ImmediateContext();
    // Clear to 0.75, then draw 0.25 into the right texel.
    ctx.ClearDepthStencilView(dsv.get(), ClearFlags::Depth, 0.75f, 0);
    // The usual full-screen triangle, but at depth 0.25. Only depth is written, so there is no
    // pixel shader and no colour target.
    auto depthVs = MakeShader(*device, ShaderStage::Vertex, R"(#version 450 core
out gl_PerVertex { vec4 gl_Position; };
void main()
{
    vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
    gl_Position = vec4(p.x * 2.0 - 1.0, 1.0 - p.y * 2.0, 0.25, 1.0);
}
)");
    ctx.SetRenderTargets(0, nullptr, dsv.get());
    // The viewport starts at x = 1 and is one pixel wide, so the triangle fills only the right
    // texel and the left one keeps the cleared 0.75.
    Viewport right;
    right.topLeftX = 1;
    right.width = 1;
    right.height = 1;
    ctx.SetViewports(1, &right);
    ctx.SetShader(ShaderStage::Vertex, depthVs.get());
    ctx.SetPrimitiveTopology(PrimitiveTopology::TriangleList);
    ctx.Draw(3, 0);
    // Unbinds the depth view, so the texture is no longer an output when Run samples it.
    ctx.ClearState();

    SamplerDesc sd;
    // Point filtering compares against a single texel, so each result is exactly 0 or 1 and not a
    // blend of neighbours.
    sd.filter = Filter::ComparisonMinMagMipPoint;
    sd.addressU = sd.addressV = sd.addressW = AddressMode::Border;
    // The reference is compared with the stored depth: 0.5 <= 0.75 gives 1, 0.5 <= 0.25 gives 0,
    // and 0.5 <= 1 on the border gives 1.
    sd.comparisonFunc = ComparisonFunc::LessEqual;
    sd.borderColor[0] = sd.borderColor[1] = sd.borderColor[2] = sd.borderColor[3] = 1.0f;
    std::shared_ptr<Sampler> shadow;
    ASSERT_EQ(device->CreateSampler(sd, &shadow), Result::Ok);
    // Pixels 0 and 1 read the two texels with reference 0.5; pixel 2 reads outside, on the border (depth 1),
    // where clamping would have read the right texel and failed.
    const auto pixels = Run(R"(#version 450 core
layout(location = 0) out vec4 color;
layout(binding = 0) uniform sampler2DShadow shadowMap_s0;
void main()
{
    float u = gl_FragCoord.x < 2.0 ? (gl_FragCoord.x) / 2.0 : 1.75;
    color = vec4(texture(shadowMap_s0, vec3(u, 0.5, 0.5)), 0.0, 0.0, 1.0);
}
)",
                            srv.get(), shadow.get(), 3, 1);
    // Pixel centres 0.5 and 1.5 give u = 0.25 and 0.75, the middles of the two texels. Only pixel
    // 1 fails the comparison and stays black.
    EXPECT_TRUE(MatchesImage(pixels, 3, 1,
                             [](uint32_t x, uint32_t) -> std::optional<Rgba> {
                                 return x == 1 ? Rgba{0, 0, 0, 255} : Rgba{255, 0, 0, 255};
                             }));
}

// Reads one texture through two views, which shows that format and first mip are taken from the
// view and not from the texture.
TEST_F(GpuSampling, ViewsWithAnotherFormatOrMipRange)
{
    // Two mips of a typeless texture: mip 0 all 64, mip 1 all 200.
    TextureDesc td;
    td.width = td.height = 2;
    td.mipLevels = 2;
    td.format = Format::R8G8B8A8_Typeless;
    // An immutable texture cannot be filled later, so both mips are supplied at creation.
    td.usage = Usage::Immutable;
    td.bindFlags = BindFlags::ShaderResource;
    std::vector<uint8_t> mip0(16, 64);
    std::vector<uint8_t> mip1(4, 200);
    // One entry per mip, largest first. The row pitches are 2 * 4 = 8 bytes for the 2x2 level and
    // 1 * 4 for the 1x1 level.
    SubresourceData init[2] = {{mip0.data(), 8, 0}, {mip1.data(), 4, 0}};
    std::shared_ptr<Texture> texture;
    ASSERT_EQ(device->CreateTexture(td, init, &texture), Result::Ok) << LastErrorMessage();
    std::shared_ptr<ShaderResourceView> unorm;
    std::shared_ptr<ShaderResourceView> srgbMip1;
    ViewDesc u;
    u.format = Format::R8G8B8A8_Unorm;
    ASSERT_EQ(device->CreateShaderResourceView(texture, &u, &unorm), Result::Ok) << LastErrorMessage();
    ViewDesc s;
    s.format = Format::R8G8B8A8_Unorm_Srgb;
    s.mostDetailedMip = 1;
    ASSERT_EQ(device->CreateShaderResourceView(texture, &s, &srgbMip1), Result::Ok) << LastErrorMessage();
    // The shader asks for level 0 in both passes; that level counts from the view's first mip.
    const std::string ps = R"(#version 450 core
layout(location = 0) out vec4 color;
layout(binding = 0) uniform sampler2D image;
void main() { color = texelFetch(image, ivec2(0), 0); }
)";
    EXPECT_EQ(PixelAt(Run(ps, unorm.get(), nullptr, 1, 1), 1, 0, 0), (Rgba{64, 64, 64, 64}));
    // Level 0 of the second view is mip 1, decoded from sRGB: 200 -> 0.578 linear -> 147.
    const Rgba decoded = PixelAt(Run(ps, srgbMip1.get(), nullptr, 1, 1), 1, 0, 0);
    // Skipping the decoding would give 200, and decoding mip 0 instead would give about 13, so the
    // tolerance of 2 allows for rounding without hiding either mistake.
    EXPECT_NEAR(decoded[0], 147, 2);
    EXPECT_EQ(decoded[3], 200);  // alpha is never sRGB-encoded
}

// Uploads one texel per format and checks which channel each byte arrives in.
TEST_F(GpuSampling, AlphaOnlyAndOpaqueBgrxFormats)
{
    struct Case
    {
        Format format;
        std::vector<uint8_t> texel;
        Rgba expected;
    };
    // BGRA bytes 10, 20, 30 come out as red 30, green 20, blue 10. The fourth byte of the X format
    // is 0 but has to read as alpha 255, while the A format keeps its 40. A8 fills only alpha and
    // leaves the colours at 0.
    const Case cases[] = {
        {Format::A8_Unorm, {128}, {0, 0, 0, 128}},
        {Format::B8G8R8X8_Unorm, {10, 20, 30, 0}, {30, 20, 10, 255}},
        {Format::B8G8R8A8_Unorm, {10, 20, 30, 40}, {30, 20, 10, 40}},
    };
    const std::string ps = R"(#version 450 core
layout(location = 0) out vec4 color;
layout(binding = 0) uniform sampler2D image;
void main() { color = texelFetch(image, ivec2(0), 0); }
)";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.format));
        TextureDesc td;
        td.width = td.height = 1;
        td.format = c.format;
        td.usage = Usage::Immutable;
        td.bindFlags = BindFlags::ShaderResource;
        // The texture is one pixel wide, so the texel's byte count is also the row pitch: 1 for A8
        // and 4 for the others.
        SubresourceData init{c.texel.data(), static_cast<uint32_t>(c.texel.size()), 0};
        std::shared_ptr<Texture> texture;
        ASSERT_EQ(device->CreateTexture(td, &init, &texture), Result::Ok) << LastErrorMessage();
        std::shared_ptr<ShaderResourceView> srv;
        ASSERT_EQ(device->CreateShaderResourceView(texture, nullptr, &srv), Result::Ok);
        EXPECT_EQ(PixelAt(Run(ps, srv.get(), nullptr, 1, 1), 1, 0, 0), c.expected);
    }
}

}  // namespace
}  // namespace Kiv::Gpu::Test
