// Geometry shaders that open primitives into quads, as particles and ribbons use them: a point list whose
// vertex stage writes no position, and a line list with adjacency whose geometry stage reads all four
// vertices of each segment.
#include <gtest/gtest.h>

#include "GpuTestHelpers.h"

namespace Kiv::Gpu::Test
{
namespace
{

std::shared_ptr<Buffer> MakeVertexBuffer(Device& device, const void* data, uint32_t bytes)
{
    BufferDesc desc;
    desc.byteWidth = bytes;
    desc.usage = Usage::Immutable;
    desc.bindFlags = BindFlags::VertexBuffer;
    SubresourceData init{data, 0, 0};
    std::shared_ptr<Buffer> buffer;
    EXPECT_EQ(device.CreateBuffer(desc, &init, &buffer), Result::Ok) << LastErrorMessage();
    return buffer;
}

class GeometryExpansion : public ::testing::Test
{
protected:
    void SetUp() override
    {
        device = MakeDevice();
        ASSERT_NE(device, nullptr);
        RasterizerDesc rd;
        rd.cullMode = CullMode::None;
        ASSERT_EQ(device->CreateRasterizerState(rd, &noCull), Result::Ok);
        target = MakeTarget(*device, Size, Size);
        ps = MakeShader(*device, ShaderStage::Pixel, R"(#version 450 core
layout(location = 16) in vec4 color;
layout(location = 0) out vec4 outColor;
void main() { outColor = color; }
)");
    }

    // Draws `count` vertices of (x, y, r, g) with the shaders and topology, and reads the target back.
    std::vector<uint8_t> Draw(const std::shared_ptr<Shader>& vs, const std::shared_ptr<Shader>& gs,
                              PrimitiveTopology topology, const float* vertices, uint32_t count)
    {
        DeviceContext& ctx = device->ImmediateContext();
        const InputElementDesc elements[] = {
            {"POSITION", 0, Format::R32G32_Float, 0, AppendAligned, InputClassification::PerVertex, 0},
            {"COLOR", 0, Format::R32G32_Float, 0, AppendAligned, InputClassification::PerVertex, 0},
        };
        std::shared_ptr<InputLayout> layout;
        EXPECT_EQ(device->CreateInputLayout(elements, 2, *vs, &layout), Result::Ok) << LastErrorMessage();
        auto vb = MakeVertexBuffer(*device, vertices, count * 16);
        const float black[4] = {0, 0, 0, 1};
        ctx.ClearRenderTargetView(target.rtv.get(), black);
        BindTarget(ctx, target);
        ctx.SetShader(ShaderStage::Vertex, vs.get());
        ctx.SetShader(ShaderStage::Geometry, gs.get());
        ctx.SetShader(ShaderStage::Pixel, ps.get());
        ctx.SetRasterizerState(noCull.get());
        ctx.SetInputLayout(layout.get());
        Buffer* buffers[] = {vb.get()};
        const uint32_t strides[] = {16};
        const uint32_t offsets[] = {0};
        EXPECT_EQ(ctx.SetVertexBuffers(0, 1, buffers, strides, offsets), Result::Ok);
        EXPECT_EQ(ctx.SetPrimitiveTopology(topology), Result::Ok);
        ctx.Draw(count, 0);
        std::vector<uint8_t> pixels = ReadPixels(*device, *target.texture);
        ctx.ClearState();
        return pixels;
    }

    static constexpr uint32_t Size = 16;
    std::unique_ptr<Device> device;
    std::shared_ptr<RasterizerState> noCull;
    std::shared_ptr<Shader> ps;
    Target target;
};

// Each point becomes a quad a quarter of the screen wide around it; the vertex stage hands its position
// on as an ordinary output, as a billboard's does.
TEST_F(GeometryExpansion, PointsOpenIntoQuads)
{
    auto vs = MakeShader(*device, ShaderStage::Vertex, R"(#version 450 core
layout(location = 0) in vec2 POSITION;
layout(location = 1) in vec2 COLOR0;
layout(location = 23) out vec4 centre;
layout(location = 16) out vec4 color;
void main() { centre = vec4(POSITION, 0.0, 1.0); color = vec4(COLOR0, 0.0, 1.0); }
)");
    auto gs = MakeShader(*device, ShaderStage::Geometry, R"(#version 450 core
layout(points) in;
layout(triangle_strip, max_vertices = 4) out;
layout(location = 23) in vec4 centre[1];
layout(location = 16) in vec4 color[1];
out gl_PerVertex { vec4 gl_Position; };
layout(location = 16) out vec4 outColor;
void main()
{
    const vec2 corners[4] = vec2[4](vec2(-1, 1), vec2(1, 1), vec2(-1, -1), vec2(1, -1));
    for (int i = 0; i < 4; ++i)
    {
        gl_Position = vec4(centre[0].xy + corners[i] * 0.25, 0.0, 1.0);
        outColor = color[0];
        EmitVertex();
    }
    EndPrimitive();
}
)");
    // Red in the top-left quarter, green in the bottom-right one (y up in clip space, top row first).
    const float points[] = {-0.5f, 0.5f, 1, 0, 0.5f, -0.5f, 0, 1};
    const std::vector<uint8_t> pixels = Draw(vs, gs, PrimitiveTopology::PointList, points, 2);
    EXPECT_TRUE(MatchesImage(pixels, Size, Size,
                             [](uint32_t x, uint32_t y) -> std::optional<Rgba>
                             {
                                 if (x >= 2 && x < 6 && y >= 2 && y < 6)
                                 {
                                     return Rgba{255, 0, 0, 255};
                                 }
                                 if (x >= 10 && x < 14 && y >= 10 && y < 14)
                                 {
                                     return Rgba{0, 255, 0, 255};
                                 }
                                 return Rgba{0, 0, 0, 255};
                             }));
    EXPECT_EQ(device->GlErrorCount(), 0u) << device->LastGlError();
}

// A line list with adjacency hands the geometry stage four vertices per segment (previous, start, end,
// next): the quad spans start to end, and its colour comes from the neighbours.
TEST_F(GeometryExpansion, LineListWithAdjacencyReachesAllFourVertices)
{
    auto vs = MakeShader(*device, ShaderStage::Vertex, R"(#version 450 core
layout(location = 0) in vec2 POSITION;
layout(location = 1) in vec2 COLOR0;
layout(location = 23) out vec4 point;
void main() { point = vec4(POSITION, COLOR0); }
)");
    auto gs = MakeShader(*device, ShaderStage::Geometry, R"(#version 450 core
layout(lines_adjacency) in;
layout(triangle_strip, max_vertices = 4) out;
layout(location = 23) in vec4 point[4];
out gl_PerVertex { vec4 gl_Position; };
layout(location = 16) out vec4 outColor;
void main()
{
    // The previous vertex gives red, the next one green (their second colour value).
    const vec4 c = vec4(point[0].w, point[3].w, 0.0, 1.0);
    const vec2 a = point[1].xy;
    const vec2 b = point[2].xy;
    gl_Position = vec4(a.x, 1.0, 0.0, 1.0); outColor = c; EmitVertex();
    gl_Position = vec4(a.x, -1.0, 0.0, 1.0); outColor = c; EmitVertex();
    gl_Position = vec4(b.x, 1.0, 0.0, 1.0); outColor = c; EmitVertex();
    gl_Position = vec4(b.x, -1.0, 0.0, 1.0); outColor = c; EmitVertex();
    EndPrimitive();
}
)");
    // Two segments: x -1 to 0 (previous marked red), x 0 to 1 (next marked green).
    const float segments[] = {
        -1, 0, 0, 1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // previous (red), start, end, next
        0,  0, 0, 0, 0,  0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1,  // previous, start, end, next (green)
    };
    const std::vector<uint8_t> pixels = Draw(vs, gs, PrimitiveTopology::LineListAdj, segments, 8);
    EXPECT_TRUE(MatchesImage(pixels, Size, Size,
                             [](uint32_t x, uint32_t) -> std::optional<Rgba> {
                                 return x < Size / 2 ? Rgba{255, 0, 0, 255} : Rgba{0, 255, 0, 255};
                             }));
    EXPECT_EQ(device->GlErrorCount(), 0u) << device->LastGlError();
}

}  // namespace
}  // namespace Kiv::Gpu::Test
