// A mesh drawn through a command list with a pipeline state built from a description, on llvmpipe through
// headless EGL, compared with its reference image.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "ReferenceImage.h"
#include "RenderTestSupport.h"
#include "TestShaderSources.h"
#include "engine/render/CompiledPipelineDesc.h"
#include "engine/render/GraphicsCommandList.h"
#include "engine/render/PipelineState.h"
#include "engine/render/ShaderStageFlags.h"
#include "tests/platform/gpu/GpuTestHelpers.h"

namespace
{

using Kiv::Gpu::Test::PixelAt;
using Kiv::Gpu::Test::Rgba;
using Kiv::GpuShader::HlslStage;

constexpr const char* WorldVs = R"(
cbuffer ObjectBuffer : register(b1)
{
    row_major float4x4 World;
};
struct VertexInput
{
    float4 Position : POSITION;
    float4 Colour : COLOR;
};
struct VertexOutput
{
    float4 Position : SV_Position;
    float4 Colour : COLOR0;
};
VertexOutput main(VertexInput input)
{
    VertexOutput output;
    output.Position = mul(input.Position, World);
    output.Colour = input.Colour;
    return output;
}
)";

MeshVertex Vertex(float x, float y, float z, std::array<float, 4> colour)
{
    MeshVertex v;
    v.position[0] = x;
    v.position[1] = y;
    v.position[2] = z;
    std::memcpy(v.colour, colour.data(), sizeof(v.colour));
    return v;
}

TEST(MeshDraw, AMeshThroughACommandListRendersItsReferenceImage)
{
    constexpr std::uint32_t Size = 64;
    RenderTest::HeadlessDevice gpu(Kiv::Gpu::BackendKind::Gl, Size, Size);
    ASSERT_TRUE(gpu.initialized);
    RHIDevice& device = gpu.device;

    const auto vs = RenderTest::CompileHlsl(WorldVs, HlslStage::Vertex);
    const auto ps = RenderTest::CompileHlsl(RenderTest::ColourPs, HlslStage::Pixel);
    CompiledPipelineDesc desc;
    desc.name = "MeshTest_PSO";
    desc.stages[CompiledPipelineDesc::VertexStage] = {vs.data(), vs.size(), "WorldVs"};
    desc.stages[CompiledPipelineDesc::PixelStage] = {ps.data(), ps.size(), "ColourPs"};
    desc.inputElements.assign(MeshInputLayout.begin(), MeshInputLayout.end());
    desc.topology = 4;
    PipelineState state;
    ASSERT_TRUE(device.CreatePipelineState(desc, state)) << Kiv::Gpu::LastErrorMessage();

    // Draw order: a yellow triangle in front first, then a quad with a colour per corner behind it (the
    // depth test keeps the triangle), then a magenta triangle wound the other way, which culling drops.
    const std::array<float, 4> red{1, 0, 0, 1}, green{0, 1, 0, 1}, blue{0, 0, 1, 1}, white{1, 1, 1, 1},
        yellow{1, 1, 0, 1}, magenta{1, 0, 1, 1};
    std::vector<MeshVertex> vertices = {
        Vertex(-0.3f, 0.3f, 0.2f, yellow),  Vertex(0.3f, 0.3f, 0.2f, yellow),
        Vertex(0.0f, -0.3f, 0.2f, yellow),  Vertex(-0.75f, 0.75f, 0.5f, red),
        Vertex(0.75f, 0.75f, 0.5f, green),  Vertex(0.75f, -0.75f, 0.5f, white),
        Vertex(-0.75f, -0.75f, 0.5f, blue), Vertex(-0.5f, 0.5f, 0.1f, magenta),
        Vertex(0.0f, -0.5f, 0.1f, magenta), Vertex(0.5f, 0.5f, 0.1f, magenta),
    };
    std::vector<std::uint32_t> indices = {0, 1, 2, 3, 4, 5, 3, 5, 6, 7, 8, 9};
    GpuBuffer vertexBuffer;
    GpuBuffer indexBuffer;
    ASSERT_TRUE(device.CreateVertexBuffer("Test_VX", vertices, vertexBuffer));
    ASSERT_TRUE(device.CreateIndexBuffer("Test_IX", indices, indexBuffer));
    GpuBuffer objectBuffer;
    ASSERT_TRUE(device.CreateConstantBuffer("Object Buffer", 144, objectBuffer));

    Texture target;
    ASSERT_TRUE(device.CreateTexture("Target", Size, Size, 28, 0x28, target));
    target.clearColour[0] = 0.1f;
    target.clearColour[1] = 0.1f;
    target.clearColour[2] = 0.3f;
    target.clearColour[3] = 1.0f;
    Texture depth;
    ASSERT_TRUE(device.CreateTexture("Depth", Size, Size, 40, 0x40, depth));

    // Row vectors: the translation of (0.125, 0) NDC, four pixels to the right, sits in the last row.
    float world[36] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.125f, 0, 0, 1};
    GraphicsCommandList list;
    ASSERT_TRUE(device.InitCommandList("MeshTest", list));
    list.BeginEvent("Mesh test");
    list.ClearRenderTarget(target);
    list.ClearDepth(depth);
    list.SetRenderTarget(&target, &depth);
    list.SetPipelineState(state);
    ASSERT_TRUE(list.UpdateConstantBuffer(objectBuffer, world, 144));
    list.SetConstantBuffer(objectBuffer, 1, ShaderStageFlags::Vertex);
    list.SetVertexBuffers(&vertexBuffer, nullptr);
    list.SetIndexBuffer(&indexBuffer);
    list.DrawIndexed(3, 0);
    list.DrawIndexed(6, 3);
    list.DrawIndexed(3, 9);
    list.EndEvent();
    list.Finish();
    device.ExecuteCommandList(list);

    std::vector<std::uint8_t> pixels;
    ASSERT_EQ(device.GetDevice()->ReadBack(*target.resource, 0, &pixels), Kiv::Gpu::Result::Ok);
    ASSERT_EQ(pixels.size(), Size * Size * 4u);
    EXPECT_EQ(device.GetDevice()->GlErrorCount(), 0u) << device.GetDevice()->LastGlError();

    // What the reference must show, checked on its own: clear colour outside, the quad's corner colours
    // near its corners (top-left red, bottom-left blue: row 0 is the top), the triangle in front at the
    // centre, no magenta anywhere, everything four pixels right of the untranslated place.
    auto near = [](Rgba got, Rgba want)
    {
        return std::abs(got[0] - want[0]) < 40 && std::abs(got[1] - want[1]) < 40 &&
               std::abs(got[2] - want[2]) < 40;
    };
    EXPECT_TRUE(near(PixelAt(pixels, Size, 2, 32), Rgba{26, 26, 77, 255}));
    EXPECT_TRUE(near(PixelAt(pixels, Size, 36, 32), Rgba{255, 255, 0, 255}));
    EXPECT_TRUE(near(PixelAt(pixels, Size, 13, 9), Rgba{255, 0, 0, 255}));
    EXPECT_TRUE(near(PixelAt(pixels, Size, 13, 54), Rgba{0, 0, 255, 255}));
    EXPECT_TRUE(
        near(PixelAt(pixels, Size, 62, 54), Rgba{26, 26, 77, 255}));  // the quad moved right, not left
    EXPECT_TRUE(near(PixelAt(pixels, Size, 6, 32), Rgba{26, 26, 77, 255}));
    for (std::uint32_t y = 0; y < Size; ++y)
    {
        for (std::uint32_t x = 0; x < Size; ++x)
        {
            const Rgba p = PixelAt(pixels, Size, x, y);
            ASSERT_FALSE(p[0] > 200 && p[1] < 60 && p[2] > 200) << "magenta at " << x << "," << y;
        }
    }
    EXPECT_TRUE(RenderTest::MatchesReferenceImage(pixels, Size, Size, "MeshDraw"));
}

}  // namespace
