// Pixel tests of the gl backend on headless EGL: small targets rendered, read back and compared with
// expected images computed here.
#include <gtest/gtest.h>

#include <cstring>

#include "GpuTestHelpers.h"

namespace Kiv::Gpu::Test
{
namespace
{

// Passes 2D positions straight through as clip coordinates, so the vertex data alone decides where
// a triangle lies and which way it winds.
const char* const PositionVs = R"(#version 450 core
out gl_PerVertex { vec4 gl_Position; };
layout(location = 0) in vec2 POSITION;
void main() { gl_Position = vec4(POSITION, 0.0, 1.0); }
)";

constexpr Rgba Red{255, 0, 0, 255};
constexpr Rgba Black{0, 0, 0, 255};

// Gives each test its own device and ends it with a check that GL reported no error. Pipeline
// state therefore never carries over from one test to the next, while within a test it stays set
// until it is changed.
class GpuConformance : public ::testing::Test
{
protected:
    void SetUp() override
    {
        device = MakeDevice();
        ASSERT_NE(device, nullptr);
    }
    void TearDown() override
    {
        // Null when SetUp failed: TearDown runs even then, though the test body does not.
        if (device)
        {
            EXPECT_EQ(device->GlErrorCount(), 0u) << device->LastGlError();
        }
    }
    DeviceContext& Ctx() { return device->ImmediateContext(); }

    // Makes an immutable vertex buffer out of plain floats. Six floats give 24 bytes, three
    // vertices of two floats. It returns a value, so it can only use EXPECT; after a failure the
    // test carries on with whatever pointer it got.
    std::shared_ptr<Buffer> VertexBuffer(const std::vector<float>& data)
    {
        BufferDesc desc;
        desc.byteWidth = static_cast<uint32_t>(data.size() * sizeof(float));
        desc.usage = Usage::Immutable;
        desc.bindFlags = BindFlags::VertexBuffer;
        SubresourceData init{data.data(), 0, 0};
        std::shared_ptr<Buffer> buffer;
        EXPECT_EQ(device->CreateBuffer(desc, &init, &buffer), Result::Ok);
        return buffer;
    }

    std::unique_ptr<Device> device;
};

// Winding and culling as in Direct3D: clockwise on screen is the front face by default.
TEST_F(GpuConformance, TriangleWindingAndCullingFollowDirect3D)
{
    // The first three settings decide the result and the last is the expectation: a triangle is
    // drawn unless its facing is the culled one. Setting frontCounterClockwise swaps which winding
    // counts as front, so a counter-clockwise triangle then survives back culling.
    struct Case
    {
        const char* name;
        bool clockwise;
        CullMode cull;
        bool frontCounterClockwise;
        bool drawn;
    };
    const Case cases[] = {
        {"clockwise, back culled", true, CullMode::Back, false, true},
        {"counter-clockwise, back culled", false, CullMode::Back, false, false},
        {"clockwise, front culled", true, CullMode::Front, false, false},
        {"counter-clockwise, front culled", false, CullMode::Front, false, true},
        {"counter-clockwise front, back culled", false, CullMode::Back, true, true},
        {"clockwise, no culling", true, CullMode::None, false, true},
    };
    const uint32_t size = 16;
    Target target = MakeTarget(*device, size, size);
    auto vs = MakeShader(*device, ShaderStage::Vertex, PositionVs);
    auto ps = MakeShader(*device, ShaderStage::Pixel, RedPs);
    // One element of two floats at offset 0, which is why the stride below is 8 bytes. It carries
    // the same name as the input in the vertex shader.
    InputElementDesc element{"POSITION", 0, Format::R32G32_Float, 0, 0, InputClassification::PerVertex, 0};
    std::shared_ptr<InputLayout> layout;
    ASSERT_EQ(device->CreateInputLayout(&element, 1, *vs, &layout), Result::Ok) << LastErrorMessage();
    // Top-left, top-right, bottom-left: clockwise on screen; swapping the last two reverses it.
    auto cw = VertexBuffer({-1, 1, 1, 1, -1, -1});
    // Uses the same three corners, so coverage is identical and only the winding differs.
    auto ccw = VertexBuffer({-1, 1, -1, -1, 1, 1});

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RasterizerDesc rd;
        rd.cullMode = c.cull;
        rd.frontCounterClockwise = c.frontCounterClockwise;
        std::shared_ptr<RasterizerState> raster;
        ASSERT_EQ(device->CreateRasterizerState(rd, &raster), Result::Ok);
        const float black[4] = {0, 0, 0, 1};
        // A culled draw leaves the target as it was, so without this clear the red of an earlier
        // case would pass for a drawn triangle.
        Ctx().ClearRenderTargetView(target.rtv.get(), black);
        BindTarget(Ctx(), target);
        Ctx().SetShader(ShaderStage::Vertex, vs.get());
        Ctx().SetShader(ShaderStage::Pixel, ps.get());
        Ctx().SetInputLayout(layout.get());
        Ctx().SetPrimitiveTopology(PrimitiveTopology::TriangleList);
        Buffer* vb = c.clockwise ? cw.get() : ccw.get();
        const uint32_t stride = 8;
        const uint32_t offset = 0;
        Ctx().SetVertexBuffers(0, 1, &vb, &stride, &offset);
        Ctx().SetRasterizerState(raster.get());
        Ctx().Draw(3, 0);
        const auto pixels = ReadPixels(*device, *target.texture);
        // The triangle covers the upper-left half: row 0 is the top of the image.
        EXPECT_TRUE(MatchesImage(pixels, size, size,
                                 [&](uint32_t x, uint32_t y) -> std::optional<Rgba>
                                 {
                                     // On a 16-pixel target the centres of these pixels, for
                                     // example (7.5, 8.5), add up to exactly 16 and lie on the
                                     // slanted edge. The fill rule decides them, so no colour is
                                     // expected there.
                                     if (x + y == size - 1)
                                     {
                                         return std::nullopt;  // on the diagonal edge
                                     }
                                     // Pixels below the diagonal must stay black in all cases;
                                     // those above it are red only if the triangle survives
                                     // culling.
                                     return (x + y < size - 1 && c.drawn) ? Red : Black;
                                 }));
    }
}

// Samples a 4 x 4 texture onto 8 x 8 pixels and multiplies it by a tint. Buffer, texture and
// sampler sit in slots 1, 2 and 3, so confusing one kind of slot with another would change the
// image.
TEST_F(GpuConformance, TexturedQuadWithConstantBufferAndSampler)
{
    const uint32_t texSize = 4;
    std::vector<uint8_t> texels(texSize * texSize * 4);
    for (uint32_t i = 0; i < texSize * texSize; ++i)
    {
        // Red rises from 0 to 240, green falls from 200 to 80 and blue alternates, so no two
        // texels are alike and a flipped or shifted image cannot match.
        texels[i * 4 + 0] = static_cast<uint8_t>(i * 16);
        texels[i * 4 + 1] = static_cast<uint8_t>(200 - i * 8);
        texels[i * 4 + 2] = static_cast<uint8_t>((i % 2) * 255);
        texels[i * 4 + 3] = 255;
    }
    TextureDesc td;
    td.width = td.height = texSize;
    td.format = Format::R8G8B8A8_Unorm;
    td.usage = Usage::Immutable;
    td.bindFlags = BindFlags::ShaderResource;
    SubresourceData init{texels.data(), texSize * 4, 0};
    std::shared_ptr<Texture> texture;
    ASSERT_EQ(device->CreateTexture(td, &init, &texture), Result::Ok) << LastErrorMessage();
    std::shared_ptr<ShaderResourceView> srv;
    ASSERT_EQ(device->CreateShaderResourceView(texture, nullptr, &srv), Result::Ok);
    SamplerDesc sd;
    // Point filtering shows each texel as a clean 2 x 2 block; linear filtering would mix
    // neighbours and break the expected values.
    sd.filter = Filter::MinMagMipPoint;
    std::shared_ptr<Sampler> sampler;
    ASSERT_EQ(device->CreateSampler(sd, &sampler), Result::Ok);
    // Only green is scaled, so a missing tint and one applied to the wrong channel both show.
    const float tint[4] = {1.0f, 0.5f, 1.0f, 1.0f};
    auto cb = MakeConstantBuffer(*device, 16, tint);

    auto vs = MakeShader(*device, ShaderStage::Vertex, FullScreenVs);
    // The GLSL binding gives the texture slot, 2. The sampler object is set separately in slot 3,
    // the number in which the uniform's name ends.
    auto ps = MakeShader(*device, ShaderStage::Pixel, R"(#version 450 core
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 color;
layout(std140, binding = 1) uniform Tint { vec4 tint; };
layout(binding = 2) uniform sampler2D image_s3;
void main() { color = texture(image_s3, uv) * tint; }
)");
    const uint32_t size = 8;
    Target target = MakeTarget(*device, size, size);
    BindTarget(Ctx(), target);
    Ctx().SetShader(ShaderStage::Vertex, vs.get());
    Ctx().SetShader(ShaderStage::Pixel, ps.get());
    Buffer* cbs[] = {cb.get()};
    Ctx().SetConstantBuffers(ShaderStage::Pixel, 1, 1, cbs);
    ShaderResourceView* views[] = {srv.get()};
    Ctx().SetShaderResources(ShaderStage::Pixel, 2, 1, views);
    Sampler* samplers[] = {sampler.get()};
    Ctx().SetSamplers(ShaderStage::Pixel, 3, 1, samplers);
    Ctx().SetPrimitiveTopology(PrimitiveTopology::TriangleList);
    Ctx().Draw(3, 0);
    const auto pixels = ReadPixels(*device, *target.texture);
    EXPECT_TRUE(MatchesImage(
        pixels, size, size,
        [&](uint32_t x, uint32_t y) -> std::optional<Rgba>
        {
            // Pixel (5, 3) maps to texel 1 * 4 + 2 = 6, whose colour is (96, 152, 0); with green
            // halved the expected value is (96, 76, 0). Row 0 of the texture data appears at the
            // top of the image.
            const uint32_t i = (y / 2) * texSize + x / 2;
            return Rgba{texels[i * 4], static_cast<uint8_t>((texels[i * 4 + 1] + 1) / 2), texels[i * 4 + 2],
                        255};
        },
        1));
}

// Writes seven targets in one draw, each with its own colour, so an output sent to the wrong
// target fails the comparison there.
TEST_F(GpuConformance, SevenRenderTargetsAtOnce)
{
    const uint32_t size = 4;
    std::vector<Target> targets;
    std::vector<RenderTargetView*> rtvs;
    for (int i = 0; i < 7; ++i)
    {
        targets.push_back(MakeTarget(*device, size, size));
        // The views stay owned by the targets vector. Its growth moves the owners, not the views
        // they point to, so the raw pointers collected here remain valid.
        rtvs.push_back(targets.back().rtv.get());
    }
    auto vs = MakeShader(*device, ShaderStage::Vertex, FullScreenVs);
    std::string ps = "#version 450 core\n";
    for (int i = 0; i < 7; ++i)
    {
        ps += "layout(location = " + std::to_string(i) + ") out vec4 o" + std::to_string(i) + ";\n";
    }
    ps += "void main() {\n";
    for (int i = 0; i < 7; ++i)
    {
        // The added ".0" keeps the numbers floating-point literals; an integer division would give
        // 0. Output 3 becomes vec4(90.0 / 255.0, 165.0 / 255.0, 1.0, 1.0).
        ps += "  o" + std::to_string(i) + " = vec4(" + std::to_string(i * 30) + ".0 / 255.0, " +
              std::to_string(255 - i * 30) + ".0 / 255.0, " + std::to_string(i % 2) + ".0, 1.0);\n";
    }
    ps += "}\n";
    auto pixel = MakeShader(*device, ShaderStage::Pixel, ps);
    // Seven views have to be bound in one call, so the targets and the viewport are set directly
    // here and not through BindTarget, which takes a single target.
    Ctx().SetRenderTargets(7, rtvs.data(), nullptr);
    Viewport vp;
    vp.width = vp.height = size;
    Ctx().SetViewports(1, &vp);
    Ctx().SetShader(ShaderStage::Vertex, vs.get());
    Ctx().SetShader(ShaderStage::Pixel, pixel.get());
    Ctx().SetPrimitiveTopology(PrimitiveTopology::TriangleList);
    Ctx().Draw(3, 0);
    for (int i = 0; i < 7; ++i)
    {
        SCOPED_TRACE(i);
        // Repeats the arithmetic of the generated shader in bytes: target 3 must hold (90, 165,
        // 255, 255).
        const Rgba want{static_cast<uint8_t>(i * 30), static_cast<uint8_t>(255 - i * 30),
                        static_cast<uint8_t>((i % 2) * 255), 255};
        EXPECT_TRUE(MatchesImage(ReadPixels(*device, *targets[i].texture), size, size,
                                 [&](uint32_t, uint32_t) -> std::optional<Rgba> { return want; }));
    }
}

// Depth test and depth bias: equal depth fails LESS, a negative bias moves it in front.
TEST_F(GpuConformance, DepthTestAndDepthBias)
{
    const uint32_t size = 8;
    Target target = MakeTarget(*device, size, size);
    DepthTarget depth = MakeDepthTarget(*device, size, size);
    // Vertex numbers 0, 1 and 2 give the corners (-1, 1), (3, 1) and (-1, -3), one triangle that
    // covers the whole target at the depth taken from the buffer.
    auto vs = MakeShader(*device, ShaderStage::Vertex, R"(#version 450 core
out gl_PerVertex { vec4 gl_Position; };
layout(std140, binding = 0) uniform Draw { vec4 color; float z; };
void main()
{
    vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
    gl_Position = vec4(p.x * 2.0 - 1.0, 1.0 - p.y * 2.0, z, 1.0);
}
)");
    auto ps = MakeShader(*device, ShaderStage::Pixel, R"(#version 450 core
layout(location = 0) out vec4 outColor;
layout(std140, binding = 0) uniform Draw { vec4 color; float z; };
void main() { outColor = color; }
)");
    // In std140 the vec4 fills bytes 0 to 15 and z starts at 16; the block is rounded up to a
    // multiple of 16, which makes 32.
    auto cb = MakeConstantBuffer(*device, 32);
    std::shared_ptr<DepthStencilState> less;
    // The steps rely on the default description: they expect a LESS comparison, and depth writes
    // so that a passing draw sets the bar for the next.
    ASSERT_EQ(device->CreateDepthStencilState(DepthStencilDesc{}, &less), Result::Ok);
    RasterizerDesc biased;
    // On a 24-bit depth buffer 10000 steps are about 0.0006, so a draw at 0.5 lands near 0.4994:
    // enough to pass in front of 0.5, yet well behind 0.25.
    biased.depthBias = -10000;
    std::shared_ptr<RasterizerState> biasState;
    ASSERT_EQ(device->CreateRasterizerState(biased, &biasState), Result::Ok);

    const float black[4] = {0, 0, 0, 1};
    Ctx().ClearRenderTargetView(target.rtv.get(), black);
    // 1.0 is the farthest depth, so the first draw passes against it.
    Ctx().ClearDepthStencilView(depth.dsv.get(), ClearFlags::Depth | ClearFlags::Stencil, 1.0f, 0);
    BindTarget(Ctx(), target, depth.dsv.get());
    Ctx().SetShader(ShaderStage::Vertex, vs.get());
    Ctx().SetShader(ShaderStage::Pixel, ps.get());
    Buffer* cbs[] = {cb.get()};
    Ctx().SetConstantBuffers(ShaderStage::Vertex, 0, 1, cbs);
    // Both stages declare the same block, the vertex shader for z and the pixel shader for the
    // colour, so the one buffer is bound to each.
    Ctx().SetConstantBuffers(ShaderStage::Pixel, 0, 1, cbs);
    Ctx().SetDepthStencilState(less.get(), 0);
    Ctx().SetPrimitiveTopology(PrimitiveTopology::TriangleList);

    // Replaces the buffer contents and then draws with them. The eight floats match the shader
    // block: the colour, z at byte 16, then padding. Unmap has to come before the draw that reads
    // the data.
    auto drawAt = [&](float r, float g, float b, float z)
    {
        MappedSubresource mapped;
        ASSERT_EQ(Ctx().Map(cb.get(), 0, MapType::WriteDiscard, &mapped), Result::Ok);
        const float data[8] = {r, g, b, 1.0f, z, 0, 0, 0};
        std::memcpy(mapped.data, data, sizeof(data));
        Ctx().Unmap(cb.get(), 0);
        Ctx().Draw(3, 0);
    };
    struct Step
    {
        const char* name;
        RasterizerState* raster;
        float r, g, b, z;
        Rgba expected;
    };
    // Order matters, because the steps share one depth buffer. The stored depth goes from 1.0 to
    // 0.5, stays there through the two failing draws, drops to about 0.4994 with the bias and ends
    // at 0.25.
    const Step steps[] = {
        {"first draw at 0.5 passes", nullptr, 0, 1, 0, 0.5f, {0, 255, 0, 255}},
        {"farther draw fails", nullptr, 1, 0, 0, 0.75f, {0, 255, 0, 255}},
        {"equal depth fails LESS", nullptr, 1, 0, 0, 0.5f, {0, 255, 0, 255}},
        {"negative bias pulls it in front", biasState.get(), 0, 0, 1, 0.5f, {0, 0, 255, 255}},
        {"nearer draw passes", nullptr, 1, 1, 1, 0.25f, {255, 255, 255, 255}},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.name);
        // Null returns to the default state, so the bias of one step does not reach the next.
        Ctx().SetRasterizerState(s.raster);
        drawAt(s.r, s.g, s.b, s.z);
        // The target is read between draws and nothing but the rasterizer state is set again, so
        // the other bindings must survive the read-back.
        EXPECT_TRUE(MatchesImage(ReadPixels(*device, *target.texture), size, size,
                                 [&](uint32_t, uint32_t) -> std::optional<Rgba> { return s.expected; }));
    }
    // Depth read back in Direct3D's D24S8 layout: depth in the low 24 bits.
    const auto depthBytes = ReadPixels(*device, *depth.texture);
    // Only the first pixel is checked, which is enough because each draw covers the whole target
    // at one depth. The mask drops the stencil byte, and 16777215 is 2^24 - 1, the value that
    // stands for 1.0.
    uint32_t packed;
    std::memcpy(&packed, depthBytes.data(), 4);
    EXPECT_NEAR(static_cast<double>(packed & 0xFFFFFF) / 16777215.0, 0.25, 1e-4);
}

// A cube depth target rendered in one draw: the geometry shader sends one triangle to each face.
TEST_F(GpuConformance, LayeredCubeDepthThroughGeometryShader)
{
    const uint32_t size = 8;
    TextureDesc td;
    td.width = td.height = size;
    td.arraySize = 6;
    // A typeless format lets one texture be written as D32_Float and later read as R32_Float,
    // which the two views below depend on.
    td.format = Format::R32_Typeless;
    td.bindFlags = BindFlags::DepthStencil | BindFlags::ShaderResource;
    td.miscFlags = MiscFlags::TextureCube;
    std::shared_ptr<Texture> cube;
    ASSERT_EQ(device->CreateTexture(td, nullptr, &cube), Result::Ok) << LastErrorMessage();
    ViewDesc dsvDesc;
    dsvDesc.format = Format::D32_Float;
    // Seen as an array of six slices, the cube can be attached as a whole, and gl_Layer then picks
    // the face.
    dsvDesc.dimension = ViewDimension::Texture2DArray;
    dsvDesc.firstArraySlice = 0;
    dsvDesc.arraySize = 6;
    std::shared_ptr<DepthStencilView> dsv;
    ASSERT_EQ(device->CreateDepthStencilView(cube, &dsvDesc, &dsv), Result::Ok) << LastErrorMessage();
    ViewDesc srvDesc;
    srvDesc.format = Format::R32_Float;
    srvDesc.dimension = ViewDimension::TextureCube;
    std::shared_ptr<ShaderResourceView> srv;
    ASSERT_EQ(device->CreateShaderResourceView(cube, &srvDesc, &srv), Result::Ok) << LastErrorMessage();

    auto vs = MakeShader(*device, ShaderStage::Vertex, R"(#version 450 core
out gl_PerVertex { vec4 gl_Position; };
void main()
{
    vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
    gl_Position = vec4(p.x * 2.0 - 1.0, 1.0 - p.y * 2.0, 0.0, 1.0);
}
)");
    // Emits the incoming triangle six times, 6 * 3 = 18 vertices, at depths from 0.1 to 0.6. GLSL
    // leaves outputs undefined after EmitVertex, so layer and position are set again for each
    // vertex.
    auto gs = MakeShader(*device, ShaderStage::Geometry, R"(#version 450 core
layout(triangles) in;
layout(triangle_strip, max_vertices = 18) out;
in gl_PerVertex { vec4 gl_Position; } gl_in[];
out gl_PerVertex { vec4 gl_Position; };
void main()
{
    for (int face = 0; face < 6; ++face)
    {
        for (int i = 0; i < 3; ++i)
        {
            gl_Layer = face;
            gl_Position = vec4(gl_in[i].gl_Position.xy, 0.1 * float(face + 1), 1.0);
            EmitVertex();
        }
        EndPrimitive();
    }
}
)");
    // A face the draw does not reach keeps 1.0, which matches none of the expected depths.
    Ctx().ClearDepthStencilView(dsv.get(), ClearFlags::Depth, 1.0f, 0);
    // No colour target and no pixel shader: the pass writes depth only.
    Ctx().SetRenderTargets(0, nullptr, dsv.get());
    Viewport vp;
    vp.width = vp.height = size;
    Ctx().SetViewports(1, &vp);
    Ctx().SetShader(ShaderStage::Vertex, vs.get());
    Ctx().SetShader(ShaderStage::Geometry, gs.get());
    Ctx().SetPrimitiveTopology(PrimitiveTopology::TriangleList);
    Ctx().Draw(3, 0);
    for (uint32_t face = 0; face < 6; ++face)
    {
        SCOPED_TRACE(face);
        const auto bytes = ReadPixels(*device, *cube, face);
        // Four bytes per pixel; ASSERT protects the fixed offset used just below.
        ASSERT_EQ(bytes.size(), size * size * 4);
        float value;
        // Takes pixel (5, 3) of the face, at byte (3 * 8 + 5) * 4 = 116.
        std::memcpy(&value, bytes.data() + (3 * size + 5) * 4, 4);
        EXPECT_NEAR(value, 0.1f * static_cast<float>(face + 1), 1e-5);
    }

    // The same texture read through its cube view in a later pass.
    Target target = MakeTarget(*device, 6, 1);
    auto readVs = MakeShader(*device, ShaderStage::Vertex, FullScreenVs);
    // The six directions follow the cube face order +X, -X, +Y, -Y, +Z, -Z. Pixel centres lie at
    // 0.5 to 5.5 and int() cuts them to 0 to 5, so column x samples face x.
    auto readPs = MakeShader(*device, ShaderStage::Pixel, R"(#version 450 core
layout(location = 0) out vec4 color;
layout(binding = 4) uniform samplerCube depthCube;
const vec3 dirs[6] = vec3[6](vec3(1, 0, 0), vec3(-1, 0, 0), vec3(0, 1, 0), vec3(0, -1, 0), vec3(0, 0, 1), vec3(0, 0, -1));
void main() { color = vec4(texture(depthCube, dirs[int(gl_FragCoord.x)]).r, 0.0, 0.0, 1.0); }
)");
    // The geometry shader would stay bound and go on sending triangles to six layers, so it is
    // removed before the ordinary draw.
    Ctx().SetShader(ShaderStage::Geometry, nullptr);
    BindTarget(Ctx(), target);
    Ctx().SetShader(ShaderStage::Vertex, readVs.get());
    Ctx().SetShader(ShaderStage::Pixel, readPs.get());
    ShaderResourceView* views[] = {srv.get()};
    Ctx().SetShaderResources(ShaderStage::Pixel, 4, 1, views);
    Ctx().Draw(3, 0);
    EXPECT_TRUE(MatchesImage(
        ReadPixels(*device, *target.texture), 6, 1,
        [](uint32_t x, uint32_t) -> std::optional<Rgba> {
            // Column 1 expects 0.2 * 255 = 51. Column 0 gives 25.5, halfway between two bytes, so
            // a tolerance of 1 is allowed.
            return Rgba{static_cast<uint8_t>(0.1f * static_cast<float>(x + 1) * 255.0f + 0.5f), 0, 0, 255};
        },
        1));
}

// Fills a texture from a compute shader and samples it in a draw. The test issues no barrier of
// its own, so the backend has to make the image writes visible to the later texture read.
TEST_F(GpuConformance, ComputeWritesUnorderedAccessViewReadByLaterDraw)
{
    const uint32_t size = 8;
    TextureDesc td;
    td.width = td.height = size;
    td.format = Format::R8G8B8A8_Unorm;
    // The same texture is a compute output first and a shader input afterwards, so it needs both
    // flags.
    td.bindFlags = BindFlags::UnorderedAccess | BindFlags::ShaderResource;
    std::shared_ptr<Texture> texture;
    ASSERT_EQ(device->CreateTexture(td, nullptr, &texture), Result::Ok);
    std::shared_ptr<UnorderedAccessView> uav;
    ASSERT_EQ(device->CreateUnorderedAccessView(texture, nullptr, &uav), Result::Ok) << LastErrorMessage();
    std::shared_ptr<ShaderResourceView> srv;
    ASSERT_EQ(device->CreateShaderResourceView(texture, nullptr, &srv), Result::Ok);
    // Each invocation stores one texel whose red and green encode its position, so a missing or
    // misplaced group shows in the image.
    auto cs = MakeShader(*device, ShaderStage::Compute, R"(#version 450 core
layout(local_size_x = 4, local_size_y = 4) in;
layout(binding = 0, rgba8) uniform writeonly image2D target;
void main()
{
    ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    imageStore(target, p, vec4(float(p.x) * 16.0 / 255.0, float(p.y) * 16.0 / 255.0, 0.5, 1.0));
}
)");
    UnorderedAccessView* uavs[] = {uav.get()};
    Ctx().SetShader(ShaderStage::Compute, cs.get());
    Ctx().SetUnorderedAccessViews(0, 1, uavs);
    // Groups are 4 x 4, so 8 / 4 = 2 in each direction gives 64 invocations, one per texel. The
    // size must stay a multiple of 4, since the division would drop a remainder.
    Ctx().Dispatch(size / 4, size / 4, 1);
    UnorderedAccessView* none[] = {nullptr};
    // Takes the texture off the output side before it is bound for reading; Direct3D does not let
    // a resource be both at once.
    Ctx().SetUnorderedAccessViews(0, 1, none);

    Target target = MakeTarget(*device, size, size);
    auto vs = MakeShader(*device, ShaderStage::Vertex, FullScreenVs);
    auto ps = MakeShader(*device, ShaderStage::Pixel, R"(#version 450 core
layout(location = 0) out vec4 color;
layout(binding = 0) uniform sampler2D written;
void main() { color = texelFetch(written, ivec2(gl_FragCoord.xy), 0); }
)");
    BindTarget(Ctx(), target);
    Ctx().SetShader(ShaderStage::Vertex, vs.get());
    Ctx().SetShader(ShaderStage::Pixel, ps.get());
    ShaderResourceView* views[] = {srv.get()};
    Ctx().SetShaderResources(ShaderStage::Pixel, 0, 1, views);
    Ctx().Draw(3, 0);
    EXPECT_TRUE(MatchesImage(
        ReadPixels(*device, *target.texture), size, size,
        [](uint32_t x, uint32_t y) -> std::optional<Rgba> {
            // Texel (3, 2) must read (48, 32, 128, 255). Blue was stored as 0.5, which is 127.5 in
            // bytes, hence the tolerance of 1.
            return Rgba{static_cast<uint8_t>(x * 16), static_cast<uint8_t>(y * 16), 128, 255};
        },
        1));
    // The device is new for this test, so the count covers just the one Dispatch above; the draw
    // and the read-back must not add to it.
    EXPECT_EQ(device->Stats().dispatches, 1u);
}

}  // namespace
}  // namespace Kiv::Gpu::Test
