// The render device's targets on llvmpipe: the seven G-buffer targets written by one draw in their own
// formats, and a cube shadow map whose depth view reaches all six faces.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "RenderTestSupport.h"
#include "TestShaderSources.h"
#include "engine/render/CompiledPipelineDesc.h"
#include "engine/render/GBuffer.h"
#include "engine/render/GraphicsCommandList.h"
#include "engine/render/PipelineState.h"

namespace
{

using Kiv::GpuShader::HlslStage;

// Each SV_TargetN output lands in gbuffer.targets[N], the index that read() takes below. The
// values tell the formats apart: 2.5, -3.0 and 64.0 would be clamped by a normalised format, and
// 1234.5 needs more mantissa bits than a half float has, so it comes back exact only from 32-bit
// floats.
constexpr const char* GBufferPs = R"(
struct Targets
{
    float4 Albedo : SV_Target0;
    float4 PixelNormal : SV_Target1;
    float4 Material : SV_Target2;
    float4 FX : SV_Target3;
    float4 VertexNormal : SV_Target4;
    float4 WorldPosition : SV_Target5;
    float4 ObjectID : SV_Target6;
};
Targets main(float4 position : SV_Position)
{
    Targets output;
    output.Albedo = float4(0.2, 0.4, 0.6, 0.8);
    output.PixelNormal = float4(-0.5, 0.25, 1.0, -1.0);
    output.Material = float4(1.0, 0.0, 0.5, 1.0);
    output.FX = float4(2.5, -3.0, 0.125, 64.0);
    output.VertexNormal = float4(0.0, -1.0, 0.5, 0.0);
    output.WorldPosition = float4(1234.5, -7.25, 0.0625, 1.0);
    output.ObjectID = float4(0.0, 1.0, 0.0, 1.0);
    return output;
}
)";

// The index counts elements of T, not bytes or pixels: At<float>(world, 124) reads bytes 496 to
// 499. The copy through memcpy avoids alignment and aliasing trouble with the byte buffer. There
// is no bounds check, so the caller must know that the buffer is long enough.
template <typename T>
T At(const std::vector<std::uint8_t>& bytes, std::size_t index)
{
    T value{};
    std::memcpy(&value, bytes.data() + index * sizeof(T), sizeof(T));
    return value;
}

// Rebuilds the float's bits from the half's sign, exponent and mantissa. For 0x4100 the exponent
// is 16 and the mantissa 0x100, which gives 0x40200000, or 2.5.
float HalfToFloat(std::uint16_t h)
{
    const std::uint32_t sign = (h & 0x8000u) << 16;
    const std::uint32_t exponent = (h >> 10) & 0x1F;
    const std::uint32_t mantissa = h & 0x3FF;
    // 112 is the difference between the exponent biases, 127 - 15. Exponent 0 is handled apart
    // because rebiasing would turn a stored zero into 2^-15; it yields a signed zero, for
    // subnormals too.
    const std::uint32_t bits = exponent == 0 ? sign : sign | ((exponent + 112) << 23) | (mantissa << 13);
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

TEST(RenderTargets, OneDrawFillsEveryGBufferTargetInItsFormat)
{
    RenderTest::HeadlessDevice gpu(Kiv::Gpu::BackendKind::Gl, 16, 16);
    // The constructor can only record a failure, so the test has to stop here itself before it
    // uses the device.
    ASSERT_TRUE(gpu.initialized);
    RHIDevice& device = gpu.device;
    GBuffer gbuffer;
    ASSERT_TRUE(device.CreateGBuffer("GBuffer", 8, 4, gbuffer));

    const auto vs = RenderTest::CompileHlsl(RenderTest::FullScreenVs, HlslStage::Vertex);
    const auto ps = RenderTest::CompileHlsl(GBufferPs, HlslStage::Pixel);
    CompiledPipelineDesc desc;
    desc.name = "GBufferTest_PSO";
    // The stage entries are built from pointers into vs and ps, so both vectors must stay alive
    // until the pipeline state has been created.
    desc.stages[CompiledPipelineDesc::VertexStage] = {vs.data(), vs.size(), "FullScreenVs"};
    desc.stages[CompiledPipelineDesc::PixelStage] = {ps.data(), ps.size(), "GBufferPs"};
    desc.topology = 4;
    // Matches the null depth target passed to SetGBufferTargets below: the draw runs with colour
    // targets only.
    desc.depthStencilMode = DepthStencilMode::Off;
    PipelineState state;
    ASSERT_TRUE(device.CreatePipelineState(desc, state)) << Kiv::Gpu::LastErrorMessage();

    GraphicsCommandList list;
    ASSERT_TRUE(device.InitCommandList("GBufferTest", list));
    list.ClearGBuffer(gbuffer);
    list.SetGBufferTargets(&gbuffer, nullptr);
    list.SetPipelineState(state);
    list.Draw(3);
    list.Finish();
    device.ExecuteCommandList(list);

    // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a lambda that returns a
    // value. After a failed read the caller carries on with whatever bytes holds.
    auto read = [&](std::size_t target)
    {
        std::vector<std::uint8_t> bytes;
        EXPECT_EQ(
            device.GetDevice()->ReadBack(*gbuffer.targets[target].renderTargetView->GetTexture(), 0, &bytes),
            Kiv::Gpu::Result::Ok);
        return bytes;
    };
    const auto albedo = read(0);
    // Four bytes per pixel and tightly packed rows: 128 bytes. Pixel 0 is then bytes 0 to 3, with
    // 0.2 * 255 = 51 in the first.
    ASSERT_EQ(albedo.size(), 8u * 4u * 4u);
    EXPECT_NEAR(albedo[0], 51, 1);
    EXPECT_NEAR(albedo[1], 102, 1);
    EXPECT_NEAR(albedo[3], 204, 1);
    const auto normal = read(1);
    // Signed 16-bit channels scale by 32767, so -0.5 becomes -16383.5; the tolerance takes in
    // either rounding.
    EXPECT_NEAR(At<std::int16_t>(normal, 0), -16384, 2);  // snorm: -0.5
    EXPECT_NEAR(At<std::int16_t>(normal, 3), -32767, 2);
    const auto material = read(2);
    EXPECT_EQ(material[0], 255);
    // 0.5 * 255 is 127.5, which may round to 127 or 128.
    EXPECT_NEAR(material[2], 128, 1);
    const auto fx = read(3);
    // Compared exactly, because these values are representable in a half float without rounding.
    EXPECT_EQ(HalfToFloat(At<std::uint16_t>(fx, 0)), 2.5f);
    EXPECT_EQ(HalfToFloat(At<std::uint16_t>(fx, 1)), -3.0f);
    EXPECT_EQ(HalfToFloat(At<std::uint16_t>(fx, 3)), 64.0f);
    const auto vertexNormal = read(4);
    EXPECT_NEAR(At<std::int16_t>(vertexNormal, 1), -32767, 2);
    const auto world = read(5);
    ASSERT_EQ(world.size(), 8u * 4u * 16u);
    // Four floats per pixel: (32 - 1) * 4 = 124 is the index of the last pixel's first channel.
    const std::size_t last = (8 * 4 - 1) * 4;  // the bottom-right pixel: the whole target was covered
    EXPECT_EQ(At<float>(world, last + 0), 1234.5f);
    EXPECT_EQ(At<float>(world, last + 1), -7.25f);
    EXPECT_EQ(At<float>(world, last + 2), 0.0625f);
    const auto objectId = read(6);
    EXPECT_EQ(objectId[1], 255);
    EXPECT_EQ(objectId[0], 0);

    // Clearing sets every target of the G-buffer back to zero.
    list.ReleaseRecorded();
    // The targets still hold the values drawn above, so zeros read back now must come from this
    // clear and not from the targets' creation.
    list.ClearGBuffer(gbuffer);
    list.Finish();
    device.ExecuteCommandList(list);
    for (std::size_t target = 0; target < GBuffer::TargetCount; ++target)
    {
        const auto bytes = read(target);
        // The expected vector takes its length from the read-back, so one comparison serves every
        // format, whatever its pixel size.
        EXPECT_EQ(bytes, std::vector<std::uint8_t>(bytes.size(), 0)) << GBuffer::Targets[target].name;
    }
    EXPECT_EQ(device.GetDevice()->GlErrorCount(), 0u) << device.GetDevice()->LastGlError();
}

TEST(RenderTargets, ACubeShadowMapClearsAllSixFacesThroughItsOneDepthView)
{
    RenderTest::HeadlessDevice gpu(Kiv::Gpu::BackendKind::Gl, 16, 16);
    ASSERT_TRUE(gpu.initialized);
    Texture shadow;
    ASSERT_TRUE(gpu.device.CreateShadowMapTexture("ShadowMap", 32, shadow, true));
    GraphicsCommandList list;
    ASSERT_TRUE(gpu.device.InitCommandList("ShadowTest", list));
    list.ClearDepth(shadow);
    list.Finish();
    gpu.device.ExecuteCommandList(list);

    Kiv::Gpu::Texture& texture = *shadow.depthStencilView->GetTexture();
    // The second argument of ReadBack selects the face, while the clear above was recorded once
    // for the whole texture. A clear that reached only the first face would fail from face 1 on.
    for (std::uint32_t face = 0; face < 6; ++face)
    {
        std::vector<std::uint8_t> texels;
        ASSERT_EQ(gpu.device.GetDevice()->ReadBack(texture, face, &texels), Kiv::Gpu::Result::Ok);
        ASSERT_EQ(texels.size(), 32u * 32u * 4u);
        // Depth in the low 24 bits, stencil in the top byte: depth 1.0 and stencil 0 everywhere.
        EXPECT_EQ(At<std::uint32_t>(texels, 0), 0x00FFFFFFu) << face;
        // The last of the face's 1024 texels; together with the first it shows that the clear
        // spanned the face.
        EXPECT_EQ(At<std::uint32_t>(texels, 32 * 32 - 1), 0x00FFFFFFu) << face;
    }
    EXPECT_EQ(gpu.device.GetDevice()->GlErrorCount(), 0u) << gpu.device.GetDevice()->LastGlError();
}

}  // namespace
