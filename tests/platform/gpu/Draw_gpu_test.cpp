// Indexed and instanced draws through an input layout with a per-vertex and a per-instance slot.
#include <gtest/gtest.h>

#include "GpuTestHelpers.h"

namespace Kiv::Gpu::Test
{
namespace
{

// Draws one red quad twice per case through an input layout fed from two vertex buffers, and
// compares the pixels read back with the expected picture. Slot 0 supplies position and colour by
// vertex, while slot 1 supplies an offset by instance, which the vertex shader adds to the
// position. The same geometry goes through a 16-bit and then a 32-bit index buffer, so both cases
// must give the same image. Bindings are cleared after each case, and the loop body therefore sets
// up the whole pipeline again.
std::shared_ptr<Buffer> MakeBuffer(Device& device, uint32_t bind, const void* data, uint32_t bytes)
{
    BufferDesc desc;
    desc.byteWidth = bytes;
    desc.usage = Usage::Immutable;
    desc.bindFlags = bind;
    SubresourceData init{data, 0, 0};
    std::shared_ptr<Buffer> buffer;
    // A check that does not abort, since fatal gtest assertions need a void function; after a
    // failure the caller may get a null buffer.
    EXPECT_EQ(device.CreateBuffer(desc, &init, &buffer), Result::Ok) << LastErrorMessage();
    return buffer;
}

TEST(GpuDraw, IndexedInstancedDrawsWithPerInstanceData)
{
    auto device = MakeDevice();
    ASSERT_NE(device, nullptr);
    DeviceContext& ctx = device->ImmediateContext();
    auto vs = MakeShader(*device, ShaderStage::Vertex, R"(#version 450 core
out gl_PerVertex { vec4 gl_Position; };
layout(location = 0) in vec2 POSITION;
layout(location = 1) in vec4 COLOR0;
layout(location = 2) in vec2 INSTANCEOFFSET0;
layout(location = 0) out vec4 color;
void main()
{
    color = COLOR0;
    gl_Position = vec4(POSITION + INSTANCEOFFSET0, 0.0, 1.0);
}
)");
    auto ps = MakeShader(*device, ShaderStage::Pixel, R"(#version 450 core
layout(location = 0) in vec4 color;
layout(location = 0) out vec4 outColor;
void main() { outColor = color; }
)");
    // The colour element comes after the position in slot 0 (appended); the offset has its own slot.
    const InputElementDesc elements[] = {
        {"POSITION", 0, Format::R32G32_Float, 0, AppendAligned, InputClassification::PerVertex, 0},
        {"COLOR", 0, Format::R8G8B8A8_Unorm, 0, AppendAligned, InputClassification::PerVertex, 0},
        {"INSTANCEOFFSET", 0, Format::R32G32_Float, 1, 0, InputClassification::PerInstance, 1},
    };
    std::shared_ptr<InputLayout> layout;
    ASSERT_EQ(device->CreateInputLayout(elements, 3, *vs, &layout), Result::Ok) << LastErrorMessage();

    struct Vertex
    {
        float x, y;
        uint8_t rgba[4];
    };
    // A quad over the left half of the top half of clip space, in two colours by vertex; drawn twice,
    // the second instance moved down by half the screen.
    const Vertex vertices[] = {{-1, 1, {255, 0, 0, 255}},
                               {0, 1, {255, 0, 0, 255}},
                               {-1, 0, {255, 0, 0, 255}},
                               {0, 0, {255, 0, 0, 255}},
                               {99, 99, {0, 0, 0, 0}}};
    // One x, y pair per instance. The second moves the quad one clip unit right and down: x -1..0
    // becomes 0..1 and y 0..1 becomes -1..0.
    const float offsets[] = {0, 0, 1, -1};
    // The leading 7 lies beyond the five vertices, so a draw that ignored startIndex would form
    // wrong triangles.
    const uint16_t indices16[] = {7, 0, 1, 2, 2, 1, 3};  // first index skipped by startIndex
    const uint32_t indices32[] = {0, 1, 2, 2, 1, 3};
    auto vb = MakeBuffer(*device, BindFlags::VertexBuffer, vertices, sizeof(vertices));
    // Holds the instance offsets and is bound as vertex slot 1; the draws take their indices from
    // ib16 and ib32.
    auto ib = MakeBuffer(*device, BindFlags::VertexBuffer | BindFlags::IndexBuffer, offsets, sizeof(offsets));
    auto ib16 = MakeBuffer(*device, BindFlags::IndexBuffer, indices16, sizeof(indices16));
    auto ib32 = MakeBuffer(*device, BindFlags::IndexBuffer, indices32, sizeof(indices32));

    const uint32_t size = 8;
    Target target = MakeTarget(*device, size, size);
    struct Case
    {
        const char* name;
        Buffer* indexBuffer;
        Format format;
        uint32_t startIndex;
    };
    const Case cases[] = {{"16-bit indices", ib16.get(), Format::R16_Uint, 1},
                          {"32-bit indices", ib32.get(), Format::R32_Uint, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const float black[4] = {0, 0, 0, 1};
        ctx.ClearRenderTargetView(target.rtv.get(), black);
        BindTarget(ctx, target);
        ctx.SetShader(ShaderStage::Vertex, vs.get());
        ctx.SetShader(ShaderStage::Pixel, ps.get());
        // Lives to the end of the loop body, so it outlasts the raw pointer bound in the context
        // until ClearState.
        std::shared_ptr<RasterizerState> noCull;
        RasterizerDesc rd;
        rd.cullMode = CullMode::None;
        ASSERT_EQ(device->CreateRasterizerState(rd, &noCull), Result::Ok);
        ctx.SetRasterizerState(noCull.get());
        ctx.SetInputLayout(layout.get());
        Buffer* buffers[] = {vb.get(), ib.get()};
        // Slot 0 steps 12 bytes per vertex, slot 1 steps 8 bytes per instance, one pair of floats.
        const uint32_t strides[] = {sizeof(Vertex), 8};
        const uint32_t bufferOffsets[] = {0, 0};
        ASSERT_EQ(ctx.SetVertexBuffers(0, 2, buffers, strides, bufferOffsets), Result::Ok);
        ASSERT_EQ(ctx.SetIndexBuffer(c.indexBuffer, c.format, 0), Result::Ok);
        ctx.SetPrimitiveTopology(PrimitiveTopology::TriangleList);
        ctx.DrawIndexedInstanced(6, 2, c.startIndex, 0, 0);
        EXPECT_TRUE(MatchesImage(ReadPixels(*device, *target.texture), size, size,
                                 [&](uint32_t x, uint32_t y) -> std::optional<Rgba>
                                 {
                                     // Row 0 is the top: on the 8 by 8 target the first instance
                                     // covers x and y 0 to 3, the second 4 to 7.
                                     const bool first = x < size / 2 && y < size / 2;
                                     const bool second = x >= size / 2 && y >= size / 2;
                                     return (first || second) ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 0, 255};
                                 }));
        ctx.ClearState();
    }
    EXPECT_EQ(ctx.SetIndexBuffer(ib16.get(), Format::R8_Uint, 0), Result::InvalidArgument);
    // One draw per case; the two instances do not count separately.
    EXPECT_EQ(device->Stats().draws, 2u);
    EXPECT_EQ(device->GlErrorCount(), 0u) << device->LastGlError();
}

}  // namespace
}  // namespace Kiv::Gpu::Test
