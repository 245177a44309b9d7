#include "platform/gpu/shader/GlslTranslator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <regex>
#include <set>

#include "TestShaders.h"
#include "platform/gpu/shader/ShaderReflector.h"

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

// Shader model 5 chooses the element of a sampler array by a constant index: each element read is bound at
// the array's register plus its place, and reads a texture of its own unit. Reflection lists the array
// once, at its first register, as Direct3D's does.
TEST(GlslTranslator, EachSamplerOfASamplerArrayIsBoundAtItsOwnRegister)
{
    struct Case
    {
        const char* what;
        std::string source;
        std::vector<std::pair<uint32_t, uint32_t>> pairs;  // (t, s) of each unit, in unit order
        uint32_t reflectedAt;                              // the array's register in the reflection
    };
    const Case cases[] = {
        {"the first and the last of sixteen",
         "Texture2D t : register(t0); SamplerState s[16] : register(s0);\n"
         "float4 main(float4 p : SV_Position) : SV_Target { return t.Sample(s[0], p.xy) + "
         "t.Sample(s[15], p.xy) + t.Sample(s[0], p.yx); }",
         {{0, 0}, {0, 15}},
         0},
        {"an array from s3 beside a single sampler, read by two textures",
         "Texture2D a : register(t1); Texture2D b : register(t6); SamplerState One : register(s0);\n"
         "SamplerComparisonState s[4] : register(s3);\n"
         "float4 main(float4 p : SV_Position) : SV_Target { return a.Sample(One, p.xy) + "
         "b.SampleCmp(s[2], p.xy, 0.5) + a.SampleCmp(s[1], p.xy, 0.5); }",
         {{1, 0}, {1, 4}, {6, 5}},
         3},
    };
    for (const Case& c : cases)
    {
        const CompiledShader shader = ShaderTest::Compile(c.source, HlslStage::Pixel);
        const GlslResult result = Translate(shader);
        ASSERT_EQ(result.bindings.textures.size(), c.pairs.size()) << c.what << "\n" << result.glsl;
        for (size_t unit = 0; unit < c.pairs.size(); ++unit)
        {
            const TextureUnitBinding& binding = result.bindings.textures[unit];
            EXPECT_EQ(std::pair(binding.textureReg, binding.samplerReg), c.pairs[unit]) << c.what;
            EXPECT_EQ(binding.unit, unit) << c.what;
            const std::string declaration = "layout(binding = " + std::to_string(unit) + ") uniform " +
                                            (binding.shadow ? "sampler2DShadow " : "sampler2D ") +
                                            binding.uniformName + ";";
            EXPECT_NE(result.glsl.find(declaration), std::string::npos) << c.what << "\n" << result.glsl;
        }
        HlslReflection reflection;
        std::string error;
        ASSERT_TRUE(ShaderReflector::Reflect(shader, &reflection, &error)) << error;
        ASSERT_FALSE(reflection.samplers.empty()) << c.what;
        EXPECT_EQ(reflection.samplers.back().name, "s") << c.what;
        EXPECT_EQ(reflection.samplers.back().bindPoint, c.reflectedAt) << c.what;
    }
}

// Direct3D binds by register, so the names of these shaders never meet there: its compiler takes each, and
// every texture reads through its own sampler. GLSL binds each texture-sampler pair by a name of its own,
// made from the source's: each name in the table is one the GLSL declares, at the pair's unit, and no two
// are alike, however the source's names join or what GLSL does not let them be.
TEST(GlslTranslator, EveryNameOfTheBindingTableIsDeclaredOnceAtItsUnit)
{
    struct Case
    {
        const char* what;
        std::string source;
        std::vector<std::pair<uint32_t, uint32_t>> pairs;  // (t, s) of each unit, in unit order
        size_t blocks;
        size_t images;
    };
    const Case cases[] = {
        {"texture t_s with sampler x beside texture t with sampler s_x",
         "Texture2D t_s : register(t0); Texture2D t : register(t1);\n"
         "SamplerState x : register(s0); SamplerState s_x : register(s1);\n"
         "float4 main(float4 p : SV_Position) : SV_Target { return t_s.Sample(x, p.xy) + t.Sample(s_x, "
         "p.xy); }",
         {{0, 0}, {1, 1}},
         0,
         0},
        {"an element of a sampler array beside a sampler named as its element",
         "Texture2D t : register(t2); SamplerState s[2] : register(s3); SamplerState s_0 : register(s0);\n"
         "float4 main(float4 p : SV_Position) : SV_Target { return t.Sample(s[0], p.xy) + t.Sample(s_0, "
         "p.xy) + "
         "t.Sample(s[1], p.xy); }",
         {{2, 0}, {2, 3}, {2, 4}},
         0,
         0},
        {"names GLSL keeps for itself, and a function named as a pair",
         "Texture2D a__b : register(t0); Texture2D gl_t : register(t1); Texture2D sample : register(t2);\n"
         "SamplerState c : register(s0); RWTexture2D<float4> gl_Out : register(u1);\n"
         "cbuffer gl_Data : register(b3) { float4 Tint; };\n"
         "float4 a_b_c(float4 v) { return v * 2; }\n"
         "float4 main(float4 p : SV_Position) : SV_Target { gl_Out[uint2(p.xy)] = Tint; float4 sample_c = 3; "
         "return a_b_c(a__b.Sample(c, p.xy)) + gl_t.Sample(c, p.xy) + sample.Sample(c, p.xy) + sample_c; }",
         {{0, 0}, {1, 0}, {2, 0}},
         1,
         1},
    };
    for (const Case& c : cases)
    {
        const GlslResult result = Translate(ShaderTest::Compile(c.source, HlslStage::Pixel));
        ASSERT_EQ(result.bindings.textures.size(), c.pairs.size()) << c.what << "\n" << result.glsl;
        ASSERT_EQ(result.bindings.uniformBlocks.size(), c.blocks) << c.what;
        ASSERT_EQ(result.bindings.images.size(), c.images) << c.what;
        std::set<std::string> names;
        for (size_t unit = 0; unit < c.pairs.size(); ++unit)
        {
            const TextureUnitBinding& binding = result.bindings.textures[unit];
            EXPECT_EQ(std::pair(binding.textureReg, binding.samplerReg), c.pairs[unit]) << c.what;
            EXPECT_TRUE(names.insert(binding.uniformName).second) << c.what << ": " << binding.uniformName;
            const std::string declaration = "layout(binding = " + std::to_string(unit) +
                                            ") uniform sampler2D " + binding.uniformName + ";";
            EXPECT_NE(result.glsl.find(declaration), std::string::npos) << c.what << "\n" << result.glsl;
        }
        for (const ImageBinding& image : result.bindings.images)
        {
            EXPECT_TRUE(names.insert(image.uniformName).second) << c.what << ": " << image.uniformName;
            EXPECT_NE(result.glsl.find(" image2D " + image.uniformName + ";"), std::string::npos)
                << c.what << "\n"
                << result.glsl;
        }
        for (const UniformBlockBinding& block : result.bindings.uniformBlocks)
        {
            EXPECT_NE(result.glsl.find("std140) uniform " + block.blockName + "\n"), std::string::npos)
                << c.what << "\n"
                << result.glsl;
        }
    }
}

// Direct3D binds the textures of "Texture2D t[3] : register(t4)" at t4, t5 and t6, and shader model 5 reads
// them at constant indices: each texture read is bound at the array's register plus its place, with the
// sampler it is read with (in a loop, once unrolled), and the reflection lists the array once, at t4.
TEST(GlslTranslator, EachTextureOfATextureArrayIsBoundAtItsOwnRegister)
{
    struct Case
    {
        const char* what;
        std::string code;
        std::vector<std::pair<uint32_t, uint32_t>> pairs;  // (t, s) of each unit, in unit order
    };
    const Case cases[] = {
        {"two of three, with one sampler",
         "return t[2].Sample(One, p.xy) + t[0].Sample(One, p.yx);",
         {{4, 3}, {6, 3}}},
        {"each read by Load in a loop",
         "float4 c = 0; for (int i = 0; i < 3; ++i) c += t[i].Load(int3(p.xy, 0)); return c;",
         {{4, NoSamplerRegister}, {5, NoSamplerRegister}, {6, NoSamplerRegister}}},
        {"each with the sampler of its place in a sampler array, in a loop",
         "float4 c = 0; for (int i = 0; i < 3; ++i) c += t[i].Sample(s[i], p.xy); return c;",
         {{4, 0}, {5, 1}, {6, 2}}},
    };
    for (const Case& c : cases)
    {
        const CompiledShader shader = ShaderTest::Compile(
            "Texture2D t[3] : register(t4); SamplerState s[3] : register(s0); SamplerState One : "
            "register(s3);\n"
            "float4 main(float4 p : SV_Position) : SV_Target { " +
                c.code + " }",
            HlslStage::Pixel);
        const GlslResult result = Translate(shader);
        ASSERT_EQ(result.bindings.textures.size(), c.pairs.size()) << c.what << "\n" << result.glsl;
        for (size_t unit = 0; unit < c.pairs.size(); ++unit)
        {
            const TextureUnitBinding& binding = result.bindings.textures[unit];
            EXPECT_EQ(std::pair(binding.textureReg, binding.samplerReg), c.pairs[unit]) << c.what;
            EXPECT_NE(result.glsl.find("layout(binding = " + std::to_string(unit) + ") uniform sampler2D " +
                                       binding.uniformName + ";"),
                      std::string::npos)
                << c.what << "\n"
                << result.glsl;
        }
        HlslReflection reflection;
        std::string error;
        ASSERT_TRUE(ShaderReflector::Reflect(shader, &reflection, &error)) << error;
        ASSERT_EQ(reflection.textures.size(), 1u) << c.what;
        EXPECT_EQ(reflection.textures[0].name, "t") << c.what;
        EXPECT_EQ(reflection.textures[0].bindPoint, 4u) << c.what;
    }
}

// A sampler array read in a loop of constant bounds, or handed to a function that reads its elements:
// Direct3D's compiler inlines the call and unrolls the loop, and each read takes the sampler at its own
// register. Here the compile does the same before the split: the module holds no loop around the reads
// (the GLSL none either), each element read is bound at the array's register plus its place, and the
// reflection still lists the array once, at its first register.
TEST(GlslTranslator, ASamplerArrayReadInALoopOrByACalledFunctionIsUnrolledOntoItsRegisters)
{
    struct Case
    {
        const char* what;
        std::string code;
        std::vector<uint32_t> samplers;  // the s register of each unit, in unit order (all read t0)
    };
    const std::string declarations = "Texture2D t : register(t0); SamplerState s[16] : register(s0);\n";
    const std::string pixel = "float4 main(float4 p : SV_Position) : SV_Target\n{\n    float4 c = 0;\n";
    std::vector<uint32_t> sixteen(16);
    std::iota(sixteen.begin(), sixteen.end(), 0u);
    const Case cases[] = {
        {"a loop of sixteen", pixel + "    for (int i = 0; i < 16; ++i) c += t.Sample(s[i], p.xy);\n",
         sixteen},
        {"a loop of sixteen marked [unroll]",
         pixel + "    [unroll] for (int i = 0; i < 16; ++i) c += t.Sample(s[i], p.xy);\n", sixteen},
        {"from 8 to 14 by 2",
         pixel + "    for (int i = 8; i < 14; i += 2) c += t.Sample(s[i], p.xy);\n",
         {8, 10, 12}},
        {"a function handed the array",
         "float4 Read(SamplerState ss[16], float2 uv) { return t.Sample(ss[1], uv) + t.Sample(ss[3], uv); "
         "}\n" +
             pixel + "    c = Read(s, p.xy);\n",
         {1, 3}},
        {"nested loops counting down, and a function that reads the array in a loop from its argument",
         "float4 Read(SamplerState ss[16], int first, float2 uv)\n"
         "{\n    float4 c = 0;\n    for (int i = first; i < first + 4; ++i) c += t.Sample(ss[i], uv);\n"
         "    return c;\n}\n" +
             pixel +
             "    for (int k = 0; k < 2; ++k)\n        for (uint j = 3; j > 0; --j) c += t.Sample(s[k * 4 + "
             "j], "
             "p.xy);\n    c += Read(s, 8, p.xy);\n",
         {1, 2, 3, 5, 6, 7, 8, 9, 10, 11}},
    };
    for (const Case& c : cases)
    {
        const CompiledShader shader =
            ShaderTest::Compile(declarations + c.code + "    return c;\n}\n", HlslStage::Pixel);
        const GlslResult result = Translate(shader);
        ASSERT_EQ(result.bindings.textures.size(), c.samplers.size()) << c.what << "\n" << result.glsl;
        for (size_t unit = 0; unit < c.samplers.size(); ++unit)
        {
            const TextureUnitBinding& binding = result.bindings.textures[unit];
            EXPECT_EQ(std::pair(binding.textureReg, binding.samplerReg), std::pair(0u, c.samplers[unit]))
                << c.what;
            EXPECT_NE(result.glsl.find("layout(binding = " + std::to_string(unit) + ") uniform sampler2D " +
                                       binding.uniformName + ";"),
                      std::string::npos)
                << c.what << "\n"
                << result.glsl;
        }
        const std::vector<uint32_t>& words = shader.spirv;
        for (size_t at = 5; at < words.size() && (words[at] >> 16) != 0; at += words[at] >> 16)
        {
            EXPECT_NE(words[at] & 0xFFFF, 246u) << c.what << ": the module keeps a loop (OpLoopMerge)";
        }
        EXPECT_EQ(result.glsl.find("for ("), std::string::npos) << c.what << "\n" << result.glsl;
        HlslReflection reflection;
        std::string error;
        ASSERT_TRUE(ShaderReflector::Reflect(shader, &reflection, &error)) << error;
        ASSERT_EQ(reflection.samplers.size(), 1u) << c.what;
        EXPECT_EQ(reflection.samplers[0].name, "s") << c.what;
        EXPECT_EQ(reflection.samplers[0].bindPoint, 0u) << c.what;
    }
}

// Only a module whose sampler arrays need it is inlined and unrolled: a loop that reads no sampler array,
// and a call that is handed none, stay in the module as the front end made them.
TEST(GlslTranslator, ShadersWhoseSamplerArraysNeedNoUnrollingKeepTheirLoopsAndCalls)
{
    const CompiledShader shader = ShaderTest::Compile(
        "Texture2D t : register(t0); SamplerState s[2] : register(s0); SamplerState One : register(s3);\n"
        "float4 Twice(float4 v) { return v * 2; }\n"
        "float4 main(float4 p : SV_Position) : SV_Target\n{\n    float4 c = t.Sample(s[1], p.xy);\n"
        "    for (int i = 0; i < 4; ++i) c += t.Sample(One, p.xy * i);\n    return Twice(c);\n}\n",
        HlslStage::Pixel);
    size_t loops = 0;
    size_t functions = 0;
    const std::vector<uint32_t>& words = shader.spirv;
    for (size_t at = 5; at < words.size() && (words[at] >> 16) != 0; at += words[at] >> 16)
    {
        loops += (words[at] & 0xFFFF) == 246u;     // OpLoopMerge
        functions += (words[at] & 0xFFFF) == 54u;  // OpFunction
    }
    EXPECT_EQ(loops, 1u);
    EXPECT_EQ(functions, 3u) << "main, the front end's wrapper of it, and Twice";
    const GlslResult result = Translate(shader);
    EXPECT_NE(result.glsl.find("for ("), std::string::npos) << result.glsl;
}

// Direct3D's compiler refuses a sampler chosen at run time, and a loop around a sampler array's read that
// it cannot unroll ([loop], a bound that is no constant, more iterations than it unrolls); so does the
// translation, saying why.
TEST(GlslTranslator, ASamplerArrayStillReadAtAVariableIndexIsRefused)
{
    const char* const bodies[] = {
        "return t.Sample(s[(int)p.x % 4], p.xy);",
        "float4 c = 0; [loop] for (int i = 0; i < 4; ++i) c += t.Sample(s[i], p.xy); return c;",
        "float4 c = 0; for (int i = 0; i < Count; ++i) c += t.Sample(s[i], p.xy); return c;",
        "float4 c = 0; for (int i = 0; i < 2000; ++i) c += t.Sample(s[i % 4], p.xy); return c;",
        "float4 c = 0; for (int i = 0; i < 40; ++i) for (int j = 0; j < 40; ++j) c += t.Sample(s[(i + j) % "
        "4], "
        "p.xy); return c;",
    };
    for (const char* body : bodies)
    {
        const CompiledShader shader =
            ShaderTest::Compile(std::string("Texture2D t : register(t0); SamplerState s[4] : register(s0);\n"
                                            "cbuffer C : register(b0) { int Count; };\n"
                                            "float4 main(float4 p : SV_Position) : SV_Target { ") +
                                    body + " }",
                                HlslStage::Pixel);
        const GlslResult result = GlslTranslator::Translate(shader);
        EXPECT_FALSE(result.ok) << body;
        EXPECT_EQ(
            result.error,
            "sampler array s is read at an index that is no constant, also with every call inlined and every "
            "loop around the read of at most 1024 iterations unrolled; shader model 5 chooses a sampler by a "
            "constant index")
            << body;
    }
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
        {"TEXCOORD0", 0},    {"TEXCOORD", 0},    {"texcoord7", 7},   {"TEXCOORD15", 15}, {"COLOR0", 16},
        {"COLOR1", 17},      {"NORMAL", 18},     {"TANGENT0", 19},   {"BINORMAL", 20},   {"POSITION", 21},
        {"SV_Position", -1}, {"SV_Target0", -1}, {"TEXCOORD16", 16}, {"TEXCOORD24", 24}, {"texcoord31", 31}};
    for (const auto& [semantic, location] : cases)
    {
        EXPECT_EQ(GlslTranslator::VaryingLocation(semantic), location) << semantic;
    }
    const int custom = GlslTranslator::VaryingLocation("WORLDPOS");
    EXPECT_GE(custom, 22);
    EXPECT_LT(custom, 30);
    EXPECT_EQ(GlslTranslator::VaryingLocation("worldpos"), custom);
    // Past the 32 registers, and an index beyond 32 bits (a damaged file), hashed like any other semantic.
    for (const char* hashed : {"TEXCOORD32", "TEXCOORD99999999999999999999"})
    {
        const int location = GlslTranslator::VaryingLocation(hashed);
        EXPECT_GE(location, 22) << hashed;
        EXPECT_LT(location, 30) << hashed;
    }
}

// A pixel shader's inputs as separate varyings, one "float4 aN : <semantic>" each in the order given, summed.
std::string PixelInputs(const std::vector<std::string>& semantics, bool coverage)
{
    std::string source = "struct In\n{\n";
    std::string sum = "0";
    for (size_t i = 0; i < semantics.size(); ++i)
    {
        source += "    float4 a" + std::to_string(i) + " : " + semantics[i] + ";\n";
        sum += " + i.a" + std::to_string(i);
    }
    source += "};\nfloat4 main(In i";
    source +=
        coverage ? ", uint mask : SV_Coverage) : SV_Target { return mask * (" : ") : SV_Target { return (";
    return source + sum + "); }\n";
}

std::vector<std::string> Texcoords(std::initializer_list<std::pair<int, int>> ranges)
{
    std::vector<std::string> semantics;
    for (const auto& [first, last] : ranges)
    {
        for (int n = first; n <= last; ++n)
        {
            semantics.push_back("TEXCOORD" + std::to_string(n));
        }
    }
    return semantics;
}

// Direct3D's compiler takes a pixel shader's 32 input registers however their semantics are written: these
// compile there, each input in a register of its own. Here each TEXCOORDn of the 32 takes location n, and a
// semantic whose location an input declared before it took moves to a free one: no two inputs share one.
TEST(GlslTranslator, EachPixelInputOfTheThirtyTwoRegistersTakesALocationOfItsOwn)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> semantics;
        bool coverage;
        std::vector<int> locations;  // of each input, in order; -1 where any free one does
    };
    std::vector<int> identity(32);
    std::iota(identity.begin(), identity.end(), 0);
    std::vector<int> eighteen(identity.begin(), identity.begin() + 17);
    eighteen.push_back(24);
    std::vector<std::string> reversed = Texcoords({{0, 31}});
    std::reverse(reversed.begin(), reversed.end());
    const std::vector<int> downward(identity.rbegin(), identity.rend());
    std::vector<std::string> mixed = Texcoords({{0, 20}});
    mixed.insert(mixed.end(),
                 {"COLOR0", "COLOR1", "NORMAL", "TANGENT", "WORLDPOSITION", "VIEWPOSITION", "SIZE"});
    std::vector<int> mixedLocations(identity.begin(), identity.begin() + 21);
    mixedLocations.resize(mixed.size(), -1);
    const Case cases[] = {
        {"TEXCOORD0-15, TEXCOORD16 and TEXCOORD24", Texcoords({{0, 16}, {24, 24}}), false, eighteen},
        {"TEXCOORD0-24 with the coverage mask", Texcoords({{0, 24}}), true,
         std::vector<int>(identity.begin(), identity.begin() + 25)},
        {"TEXCOORD0-31 with the coverage mask", Texcoords({{0, 31}}), true, identity},
        {"TEXCOORD31 down to TEXCOORD0", reversed, false, downward},
        {"TEXCOORD0-20 before colours, normals and names of their own", mixed, false, mixedLocations},
    };
    for (const Case& c : cases)
    {
        const GlslResult result =
            Translate(ShaderTest::Compile(PixelInputs(c.semantics, c.coverage), HlslStage::Pixel));
        std::set<int> used;
        for (size_t i = 0; i < c.semantics.size(); ++i)
        {
            const std::regex declared("layout\\(location = ([0-9]+)\\) in vec4 i_a" + std::to_string(i) +
                                      ";");
            std::smatch match;
            ASSERT_TRUE(std::regex_search(result.glsl, match, declared))
                << c.what << " " << c.semantics[i] << "\n"
                << result.glsl;
            const int location = std::stoi(match[1].str());
            EXPECT_TRUE(used.insert(location).second)
                << c.what << ": " << c.semantics[i] << " at " << location;
            EXPECT_LT(location, 32) << c.what << ": " << c.semantics[i];
            if (c.locations[i] >= 0)
            {
                EXPECT_EQ(location, c.locations[i]) << c.what << ": " << c.semantics[i];
            }
        }
    }
}

// Direct3D's compiler packs a pixel shader's scalar inputs into its registers: forty floats and a float2
// take eleven of the 32, and it takes the shader. Here TEXCOORD0-31 take their own locations, and what finds
// none whole shares one, in the components left after the varyings there: no component is read twice.
TEST(GlslTranslator, ScalarInputsBeyondTheThirtyTwoLocationsShareThemByComponent)
{
    std::string source = "struct In\n{\n";
    std::string sum = "b.x + b.y";
    for (int n = 0; n < 40; ++n)
    {
        source += "    float a" + std::to_string(n) + " : TEXCOORD" + std::to_string(n) + ";\n";
        sum += " + i.a" + std::to_string(n);
    }
    source += "};\nfloat4 main(In i, float2 b : COLOR0) : SV_Target { return " + sum + "; }\n";
    const GlslResult result = Translate(ShaderTest::Compile(source, HlslStage::Pixel));
    const std::regex declared(
        R"(layout\(location = ([0-9]+)(, component = ([0-9]))?\) in (float|vec2) (\w+);)");
    std::map<std::pair<int, int>, std::string> components;
    size_t inputs = 0;
    for (auto it = std::sregex_iterator(result.glsl.begin(), result.glsl.end(), declared);
         it != std::sregex_iterator(); ++it)
    {
        const std::smatch& match = *it;
        const int location = std::stoi(match[1].str());
        const int first = match[3].matched ? std::stoi(match[3].str()) : 0;
        const std::string name = match[5].str();
        EXPECT_LT(location, 32) << name;
        for (int c = first; c < first + (match[4].str() == "vec2" ? 2 : 1); ++c)
        {
            EXPECT_LT(c, 4) << name;
            const auto [at, added] = components.emplace(std::pair(location, c), name);
            EXPECT_TRUE(added) << name << " and " << at->second << " at location " << location << ", " << c;
        }
        if (name.starts_with("i_a") && std::stoi(name.substr(3)) < 32)
        {
            EXPECT_EQ(std::pair(location, first), std::pair(std::stoi(name.substr(3)), 0)) << name;
        }
        ++inputs;
    }
    EXPECT_EQ(inputs, 41u) << result.glsl;
}

// A vertex shader has 32 output registers, and Direct3D's compiler refuses one that writes more: here the
// output past the 32 varying locations finds none, and the shader is refused naming its semantic.
TEST(GlslTranslator, VertexOutputsBeyondTheThirtyTwoRegistersAreRefused)
{
    std::string source = "struct Out\n{\n    float4 position : SV_Position;\n";
    for (int n = 0; n <= 32; ++n)
    {
        source += "    float4 a" + std::to_string(n) + " : TEXCOORD" + std::to_string(n) + ";\n";
    }
    source += "};\nOut main(float4 p : POSITION)\n{\n    Out o = (Out)0;\n    o.position = p;\n";
    for (int n = 0; n <= 32; ++n)
    {
        source += "    o.a" + std::to_string(n) + " = p * " + std::to_string(n) + ";\n";
    }
    source += "    return o;\n}\n";
    const GlslResult result = GlslTranslator::Translate(ShaderTest::Compile(source, HlslStage::Vertex));
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error,
              "outputs: semantic TEXCOORD32 finds no free varying location: the varyings take more than 32");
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
