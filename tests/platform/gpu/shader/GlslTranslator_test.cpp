#include "platform/gpu/shader/GlslTranslator.h"

#include <gtest/gtest.h>

#include "TestShaders.h"

namespace Kiv::GpuShader
{
namespace
{

std::string EngineShader(const std::string& name)
{
    return ShaderTest::SourceDir() + "/EngineAssets/Shaders/" + name;
}

GlslResult Translate(const CompiledShader& shader)
{
    GlslResult result = GlslTranslator::Translate(shader);
    EXPECT_TRUE(result.ok) << result.error;
    return result;
}

TEST(GlslTranslator, PixelShaderGetsOneUnitPerTextureSamplerPairInRegisterOrder)
{
    const GlslResult result =
        Translate(ShaderTest::CompileFile(EngineShader("LayerTest_PS.hlsl"), HlslStage::Pixel));
    EXPECT_EQ(result.stage, HlslStage::Pixel);
    EXPECT_NE(result.glsl.find("#version 450"), std::string::npos);
    struct Expected
    {
        const char* name;
        uint32_t t;
        uint32_t s;
    };
    // AlbedoTex is read with two samplers (two units), DirectionalShadowTex only with Load (no sampler).
    const Expected expected[] = {
        {"AlbedoTex_PointClamp", 2, 3},
        {"AlbedoTex_PointWrap", 2, 4},
        {"ErosionTex_TrilinearWrap", 67, 0},
        {"DirectionalShadowTex", 100, NoSamplerRegister},
    };
    ASSERT_EQ(result.bindings.textures.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        const TextureUnitBinding& binding = result.bindings.textures[i];
        EXPECT_EQ(binding.uniformName, expected[i].name);
        EXPECT_EQ(binding.textureReg, expected[i].t) << binding.uniformName;
        EXPECT_EQ(binding.samplerReg, expected[i].s) << binding.uniformName;
        EXPECT_EQ(binding.unit, i) << binding.uniformName;
        EXPECT_EQ(binding.dimension, SrvDimension::Texture2D);
        const std::string declaration =
            "layout(binding = " + std::to_string(i) + ") uniform sampler2D " + binding.uniformName + ";";
        EXPECT_NE(result.glsl.find(declaration), std::string::npos) << declaration << "\n" << result.glsl;
    }
    // Only the buffers the code reads, each bound at its register.
    const std::vector<std::pair<std::string, uint32_t>> blocks = {
        {"LightBuffer", 4}, {"TimerBuffer", 7}, {"ColorBuffer", 10}, {"BakedShadowBuffer", 12}};
    ASSERT_EQ(result.bindings.uniformBlocks.size(), blocks.size());
    for (size_t i = 0; i < blocks.size(); ++i)
    {
        EXPECT_EQ(result.bindings.uniformBlocks[i].blockName, blocks[i].first);
        EXPECT_EQ(result.bindings.uniformBlocks[i].reg, blocks[i].second);
        const std::string declaration =
            "layout(binding = " + std::to_string(blocks[i].second) + ", std140) uniform " + blocks[i].first;
        EXPECT_NE(result.glsl.find(declaration), std::string::npos) << declaration;
    }
    // Varyings by semantic, whatever the declaration order.
    EXPECT_NE(result.glsl.find("layout(location = 5) in vec4"), std::string::npos);
    EXPECT_NE(result.glsl.find("layout(location = 16) in vec4"), std::string::npos);
    EXPECT_NE(result.glsl.find("layout(location = 0) in vec2"), std::string::npos);
}

TEST(GlslTranslator, VertexShaderReportsItsInputsBySemantic)
{
    const GlslResult result =
        Translate(ShaderTest::CompileFile(EngineShader("LayerTest_VS.hlsl"), HlslStage::Vertex));
    ASSERT_EQ(result.bindings.inputs.size(), 2u);
    EXPECT_EQ(result.bindings.inputs[0].semanticName, "POSITION");
    EXPECT_EQ(result.bindings.inputs[0].semanticIndex, 0u);
    EXPECT_EQ(result.bindings.inputs[0].location, 0u);
    EXPECT_EQ(result.bindings.inputs[0].components, 3u);
    EXPECT_EQ(result.bindings.inputs[1].semanticName, "TEXCOORD");
    EXPECT_EQ(result.bindings.inputs[1].location, 1u);
    EXPECT_EQ(result.bindings.inputs[1].components, 2u);
    EXPECT_NE(result.glsl.find("out gl_PerVertex"), std::string::npos) << "separate shader objects";
    ASSERT_EQ(result.bindings.textures.size(), 1u);
    EXPECT_EQ(result.bindings.textures[0].textureReg, 8u);
    EXPECT_EQ(result.bindings.textures[0].samplerReg, 2u);
}

TEST(GlslTranslator, ComparisonIntegerAndCubeTexturesAreMarked)
{
    const char* source = R"(
Texture2D<float> Depth : register(t3);
Texture2D<uint> Ids : register(t4);
Texture2D<int> Signed : register(t5);
TextureCube Sky : register(t92);
SamplerComparisonState Compare : register(s1);
SamplerState Linear : register(s0);
RWTexture2D<float4> Output : register(u1);
float4 main(float4 p : SV_Position) : SV_Target
{
    Output[uint2(p.xy)] = 1;
    return Depth.SampleCmp(Compare, p.xy, 0.5) + Ids.Load(int3(0, 0, 0)).x + Signed.Load(int3(0, 0, 0)).x + Sky.Sample(Linear, p.xyz);
}
)";
    const GlslResult result = Translate(ShaderTest::Compile(source, HlslStage::Pixel));
    ASSERT_EQ(result.bindings.textures.size(), 4u);
    const TextureUnitBinding& depth = result.bindings.textures[0];
    EXPECT_EQ(depth.textureReg, 3u);
    EXPECT_EQ(depth.samplerReg, 1u);
    EXPECT_TRUE(depth.shadow);
    EXPECT_FALSE(depth.integer);
    const TextureUnitBinding& ids = result.bindings.textures[1];
    EXPECT_TRUE(ids.integer);
    EXPECT_TRUE(ids.unsignedInteger);
    EXPECT_FALSE(depth.unsignedInteger);
    EXPECT_FALSE(ids.shadow);
    EXPECT_EQ(ids.samplerReg, NoSamplerRegister);
    const TextureUnitBinding& signedIds = result.bindings.textures[2];
    EXPECT_TRUE(signedIds.integer);
    EXPECT_FALSE(signedIds.unsignedInteger);
    const TextureUnitBinding& sky = result.bindings.textures[3];
    EXPECT_EQ(sky.dimension, SrvDimension::TextureCube);
    EXPECT_FALSE(sky.shadow);
    ASSERT_EQ(result.bindings.images.size(), 1u);
    EXPECT_EQ(result.bindings.images[0].reg, 1u);
}

TEST(GlslTranslator, CbufferThatStd140CannotHoldIsRefusedByName)
{
    const char* source =
        "cbuffer Packed : register(b2) { float A; float2 B; };\n"
        "float4 main() : SV_Target { return A + B.x; }";
    const GlslResult result = GlslTranslator::Translate(ShaderTest::Compile(source, HlslStage::Pixel));
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("cbuffer Packed member B"), std::string::npos) << result.error;
}

TEST(GlslTranslator, VaryingLocationsBySemantic)
{
    const std::vector<std::pair<std::string, int>> cases = {
        {"TEXCOORD0", 0}, {"TEXCOORD", 0},  {"texcoord7", 7},    {"TEXCOORD15", 15},
        {"COLOR0", 16},   {"COLOR1", 17},   {"NORMAL", 18},      {"TANGENT0", 19},
        {"BINORMAL", 20}, {"POSITION", 21}, {"SV_Position", -1}, {"SV_Target0", -1}};
    for (const auto& [semantic, location] : cases)
    {
        EXPECT_EQ(GlslTranslator::VaryingLocation(semantic), location) << semantic;
    }
    const int custom = GlslTranslator::VaryingLocation("WORLDPOS");
    EXPECT_GE(custom, 22);
    EXPECT_LT(custom, 30);
    EXPECT_EQ(GlslTranslator::VaryingLocation("worldpos"), custom);
    // An index beyond 32 bits (a damaged file) is hashed like any other semantic.
    const int huge = GlslTranslator::VaryingLocation("TEXCOORD99999999999999999999");
    EXPECT_GE(huge, 22);
    EXPECT_LT(huge, 30);
}

TEST(GlslTranslator, EveryEngineShaderTranslates)
{
    for (const char* name :
         {"LayerTest_VS.hlsl", "LayerTest_GS.hlsl", "LayerTest_PS.hlsl", "LayerTest_CS.hlsl"})
    {
        const auto stage = StageFromFileName(name);
        ASSERT_TRUE(stage);
        const GlslResult result = Translate(ShaderTest::CompileFile(EngineShader(name), *stage));
        EXPECT_EQ(result.stage, *stage) << name;
    }
}

}  // namespace
}  // namespace Kiv::GpuShader
