// Constant-buffer members written at the offsets reflection gives reach the shader as those members.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "RenderTestSupport.h"
#include "TestShaderSources.h"
#include "engine/render/CompiledPipelineDesc.h"
#include "engine/render/GraphicsCommandList.h"
#include "engine/render/PipelineState.h"
#include "engine/render/ShaderInfo.h"
#include "engine/render/ShaderStageFlags.h"

namespace
{

using Kiv::GpuShader::HlslStage;

// Every member moves a different channel, so a member written at the wrong offset shows.
constexpr const char* ParametersPs = R"(
cbuffer MaterialBuffer : register(b3)
{
    float3 Tint;
    float Strength;
    float2 Offset;
    float2 Scale;
    float4 Extra;
    int Mode;
    uint Flags;
    float2 Pad0;
};
float4 main(float4 position : SV_Position) : SV_Target
{
    float blue = Mode == 3 && Flags == 5u ? Extra.z : 0.0;
    return float4(Tint.r * Strength, Tint.g + Offset.y, blue, Scale.x);
}
)";

// Finds the member by name in the reflected buffer and copies the value's bytes to its reflected
// offset. The sizes must be equal, so a two-float value for a float3 member fails here instead of
// leaving part of it unset. An ASSERT leaves only this helper: the calling test goes on, with the
// failure recorded.
template <typename T>
void Write(std::vector<std::uint8_t>& block, const ShaderConstantBufferInfo& buffer, const char* name,
           const T& value)
{
    const ShaderVariableInfo& variable = buffer.variables[buffer.variableIndex.at(name)];
    ASSERT_EQ(variable.size, sizeof(T)) << name;
    ASSERT_LE(variable.offset + sizeof(T), block.size()) << name;
    std::memcpy(block.data() + variable.offset, &value, sizeof(T));
}

TEST(ConstantBufferLayout, MembersWrittenByNameAtTheirReflectedOffsetsReachTheShader)
{
    RenderTest::HeadlessDevice gpu(Kiv::Gpu::BackendKind::Gl, 8, 8);
    ASSERT_TRUE(gpu.initialized);
    RHIDevice& device = gpu.device;
    const auto vs = RenderTest::CompileHlsl(RenderTest::FullScreenVs, HlslStage::Vertex);
    const auto ps = RenderTest::CompileHlsl(ParametersPs, HlslStage::Pixel);

    const ShaderInfo info = device.ReflectShader(ps.data(), ps.size());
    ASSERT_EQ(info.kind, ShaderKind::Pixel);
    ASSERT_TRUE(info.HasConstantBuffer("MaterialBuffer"));
    const ShaderConstantBufferInfo& buffer = info.GetConstantBuffer("MaterialBuffer");
    EXPECT_EQ(buffer.bindPoint, 3u);
    // HLSL packs members into 16-byte registers: Tint and Strength fill bytes 0 to 15, Offset and
    // Scale 16 to 31, Extra 32 to 47, and Mode, Flags and Pad0 end at 64.
    ASSERT_EQ(buffer.size, 64u);

    // These structs hold floats without padding, so their sizes of 12, 8 and 16 bytes equal the
    // sizes reflection gives for float3, float2 and float4.
    struct Float3
    {
        float x, y, z;
    };
    struct Float2
    {
        float x, y;
    };
    struct Float4
    {
        float x, y, z, w;
    };
    std::vector<std::uint8_t> block(buffer.size, 0);
    // The shader does not read the 0.9, but it lies just before Strength: a Strength read four
    // bytes early would make red 0.5 * 0.9 = 0.45 instead of 0.25.
    Write(block, buffer, "Tint", Float3{0.5f, 0.25f, 0.9f});
    Write(block, buffer, "Strength", 0.5f);
    Write(block, buffer, "Offset", Float2{0.0f, 0.5f});
    Write(block, buffer, "Scale", Float2{1.0f, 0.0f});
    Write(block, buffer, "Extra", Float4{0.0f, 0.0f, 0.125f, 0.0f});
    Write(block, buffer, "Mode", std::int32_t{3});
    Write(block, buffer, "Flags", std::uint32_t{5});

    CompiledPipelineDesc desc;
    desc.name = "Parameters_PSO";
    desc.stages[CompiledPipelineDesc::VertexStage] = {vs.data(), vs.size(), "FullScreenVs"};
    desc.stages[CompiledPipelineDesc::PixelStage] = {ps.data(), ps.size(), "ParametersPs"};
    desc.topology = 4;
    desc.depthStencilMode = DepthStencilMode::Off;
    PipelineState state;
    ASSERT_TRUE(device.CreatePipelineState(desc, state)) << Kiv::Gpu::LastErrorMessage();
    GpuBuffer constants;
    ASSERT_TRUE(device.CreateConstantBuffer("Material Buffer", buffer.size, constants));
    Texture target;
    ASSERT_TRUE(device.CreateTexture("Target", 4, 4, 28, 0x28, target));

    GraphicsCommandList list;
    ASSERT_TRUE(device.InitCommandList("Parameters", list));
    list.SetRenderTarget(&target, nullptr);
    list.SetPipelineState(state);
    ASSERT_TRUE(list.UpdateConstantBuffer(constants, block.data(), block.size()));
    // The slot comes from reflection too, so the draw also depends on the reported bind point
    // being the one the shader reads.
    list.SetConstantBuffer(constants, buffer.bindPoint, ShaderStageFlags::Pixel);
    list.Draw(3);
    list.Finish();
    device.ExecuteCommandList(list);

    std::vector<std::uint8_t> pixels;
    // The shader's colour does not depend on position, so the first pixel can stand for the
    // covered area. A channel is its value times 255: 0.25 gives 63.75, stored as 64, and the
    // tolerance of 1 allows for rounding either way.
    ASSERT_EQ(device.GetDevice()->ReadBack(*target.resource, 0, &pixels), Kiv::Gpu::Result::Ok);
    EXPECT_NEAR(pixels[0], 64, 1);   // 0.5 * 0.5
    EXPECT_NEAR(pixels[1], 191, 1);  // 0.25 + 0.5
    EXPECT_NEAR(pixels[2], 32, 1);   // 0.125, with Mode and Flags right
    EXPECT_EQ(pixels[3], 255);       // Scale.x
}

}  // namespace
