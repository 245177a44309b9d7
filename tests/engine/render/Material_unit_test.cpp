// Materials on the null GPU backend with real compiled shaders: set-up from a description, the material
// file reader with its edge cases and error texts, parameters, texture slots and registration.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DdsWriter.h"
#include "RenderTestSupport.h"
#include "ShaderTestTree.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/Material.h"
#include "engine/render/PipelineStateDesc.h"
#include "engine/render/RenderFlag.h"
#include "engine/render/Texture.h"
#include "platform/gpu/States.h"

namespace fs = std::filesystem;
using Kiv::GpuShader::HlslStage;

namespace
{

// Reads only what both vertex layouts have.
constexpr const char* AnyLayoutVs = R"(
float4 main(float3 p : POSITION) : SV_Position { return float4(p, 1); }
)";

// LIFETIME exists only in the particle layout: a pipeline built with the mesh layout refuses this shader.
constexpr const char* ParticleVs = R"(
float4 main(float3 p : POSITION, float life : LIFETIME) : SV_Position { return float4(p * life, 1); }
)";

// Parameters of every kind the reader writes, with declared defaults, and three textures (one above the
// sixteen material slots).
constexpr const char* ParameterPs = R"(
cbuffer MaterialBuffer : register(b3)
{
    float4 Tint = {0.5, 0.5, 0.5, 1};
    float Alpha = 0.25;
    float EmissionStrength = 1;
    uint ShouldDither = 0;
    uint BlendMode = 9;
    float2 Offset = {7, 8};
    float2 Pad;
};
Texture2D AlbedoTexture : register(t0);
Texture2D NormalTexture : register(t2);
Texture2D LookupTexture : register(t20);
SamplerState Wrap : register(s0);
float4 main(float4 p : SV_Position) : SV_Target
{
    return Tint * Alpha * EmissionStrength + float4(Offset, ShouldDither, BlendMode)
         + AlbedoTexture.Sample(Wrap, p.xy) + NormalTexture.Sample(Wrap, p.xy) + LookupTexture.Sample(Wrap, p.xy);
}
)";

// Defaults written as HLSL allows them beyond the plain forms: template types, one value for every
// component, an octal integer.
constexpr const char* TemplateDefaultsPs = R"(
cbuffer MaterialBuffer : register(b3)
{
    vector<float, 4> Broadcast = 1;
    vector<float, 4> Listed = {1, 2, 3, 4};
    int Octal = 010;
};
float4 main(float4 p : SV_Position) : SV_Target { return Broadcast + Listed + Octal; }
)";

// The vertex shader declares its own "MaterialBuffer", which wins over the pixel shader's.
constexpr const char* VertexParameterVs = R"(
cbuffer MaterialBuffer : register(b5)
{
    float4 Wind = {1, 2, 3, 4};
};
Texture2D NormalTexture : register(t7);
SamplerState Wrap : register(s0);
float4 main(float3 p : POSITION) : SV_Position { return float4(p, 1) + Wind + NormalTexture.SampleLevel(Wrap, p.xy, 0); }
)";

// 144 bytes: does not fit the material block.
constexpr const char* LargeBufferPs = R"(
cbuffer MaterialBuffer : register(b3)
{
    float4 A; float4 B; float4 C; float4 D; float4 E; float4 F; float4 G; float4 H; float4 I;
};
float4 main() : SV_Target { return A + B + C + D + E + F + G + H + I; }
)";

// Declares neither a MaterialBuffer nor a texture, so a set-up with it brings no parameters and no
// slots of its own. The tracking test also writes this same text out as a source file to be
// compiled by name.
constexpr const char* PlainPs = R"(
float4 main() : SV_Target { return float4(1, 0, 0, 1); }
)";

// Compiled shaders and texture files are written once for the whole suite, while the engine is a
// single shared object that outlives each test. Whatever a test changes in the engine, such as
// loaded shaders or the tracking mode, is seen by the tests after it, so a test that restarts the
// renderer has to put the untracked mode back before it ends. Materials are local to a test.
class MaterialTest : public ::testing::Test
{
protected:
    // Runs once, before the first test. A description names a shader by its file name without the
    // extension, so "MatAny_VS" is found as MatAny_VS.cso in the compiled folder; renaming a file
    // here means renaming it in the descriptions and JSON texts too.
    static void SetUpTestSuite()
    {
        const ShaderTestTree& tree = ShaderTree();
        WriteFile(tree.compiled / "MatAny_VS.cso", RenderTest::CompileHlsl(AnyLayoutVs, HlslStage::Vertex));
        WriteFile(tree.compiled / "MatParticle_VS.cso",
                  RenderTest::CompileHlsl(ParticleVs, HlslStage::Vertex));
        WriteFile(tree.compiled / "MatWind_VS.cso",
                  RenderTest::CompileHlsl(VertexParameterVs, HlslStage::Vertex));
        WriteFile(tree.compiled / "MatParameters_PS.cso",
                  RenderTest::CompileHlsl(ParameterPs, HlslStage::Pixel));
        WriteFile(tree.compiled / "MatLarge_PS.cso",
                  RenderTest::CompileHlsl(LargeBufferPs, HlslStage::Pixel));
        WriteFile(tree.compiled / "MatPlain_PS.cso", RenderTest::CompileHlsl(PlainPs, HlslStage::Pixel));
        WriteFile(tree.compiled / "MatTemplates_PS.cso",
                  RenderTest::CompileHlsl(TemplateDefaultsPs, HlslStage::Pixel));
        // One opaque texel is enough, because the tests look at which texture object is bound and
        // not at its pixels.
        const auto rgba = DdsWriter::Build(DdsWriter::Rgba8(1, 1), {10, 20, 30, 255});
        // One file lies below "Textures" and one beside it: the texture test relies on that
        // difference, since only a path below "Textures" is remembered.
        for (const char* path : {"Textures/Rocks/T_Rock.dds", "Loose/T_Loose.dds"})
        {
            WriteFile(tree.root / "Assets" / path, rgba);
        }
    }

    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on an engine
    // that did not start.
    void SetUp() override { ASSERT_TRUE(engine.IsInitialized()); }

    // The material a file text gives, with the reader's result.
    bool Read(const std::string& text, Material& material) { return engine.ReadMaterial(text, material); }

    // Builds a material file on the parameter shader with extra top-level members put in as raw
    // JSON. The caller passes them without a leading comma or the closing brace, for example
    // "Settings": {...}; both are added here. An empty text just closes the object.
    static std::string ParameterMaterial(const std::string& extra)
    {
        return R"({"Name": "M_Test", "PSO": {"VertexShader": "MatAny_VS", "PixelShader": "MatParameters_PS",
                   "Domain": 1})" +
               (extra.empty() ? std::string("}") : ", " + extra + "}");
    }

    // Reads a parameter straight from the material's bytes, past the setters and their type check,
    // so the caller must pick a T that matches the shader's declaration. A parameter that is not
    // found gives a zero value; an expected 0 therefore does not prove that the parameter exists.
    template <typename T>
    static T ValueAt(const Material& material, const char* name)
    {
        const MaterialParameter* parameter = material.FindParameter(name);
        T value{};
        if (parameter != nullptr)
        {
            // Offsets count bytes from the start of the block. Copying the bytes out avoids
            // reading a T through a pointer to storage of another type.
            std::memcpy(&value, material.materialBuffer.data() + parameter->offset, sizeof(T));
        }
        return value;
    }

    // The same raw read for several floats in a row. Count must not exceed the floats the
    // parameter has, or the values of its neighbours are read as well.
    static std::vector<float> Floats(const Material& material, const char* name, int count)
    {
        const MaterialParameter* parameter = material.FindParameter(name);
        // Filled with -1, which no test expects, so a missing parameter shows up as a mismatch and
        // not as plausible zeros.
        std::vector<float> values(static_cast<std::size_t>(count), -1.0f);
        if (parameter != nullptr)
        {
            std::memcpy(values.data(), material.materialBuffer.data() + parameter->offset,
                        sizeof(float) * count);
        }
        return values;
    }

    // Bound when the fixture is constructed, before SetUp runs, and it refers to the shared
    // engine, not to a copy.
    GraphicsEngine& engine = ShaderTestEngine();
};

// Follows one description through the set-up: name, register, parameters with their offsets and
// types, default values, texture slots and the blend state that results.
TEST_F(MaterialTest, SetUpTakesParametersWithDefaultsSlotsAndTheDescription)
{
    PipelineStateDesc desc;
    desc.name = "M_SetUp";
    desc.vertexShader = "MatAny_VS";
    desc.pixelShader = "MatParameters_PS";
    desc.domain = 1;
    // Asks for blending although domain 1 draws opaque: the description must still hold 1
    // afterwards, while the pipeline's blend state must have blending off.
    desc.blend = 1;
    Material material;
    ASSERT_TRUE(engine.CreateMaterialPipeline(desc, material));

    EXPECT_EQ(material.GetName(), "M_SetUp");
    EXPECT_EQ(material.pipelineState.name, "M_SetUp");
    EXPECT_EQ(material.description.blend, 1);  // the description keeps what it was given
    // The 3 comes from register(b3) in the pixel shader, as the vertex shader declares no buffer
    // of that name.
    EXPECT_EQ(material.materialBufferRegister, 3u);
    ASSERT_TRUE(material.HasParameters());
    struct Parameter
    {
        const char* name;
        std::uint64_t offset;
        std::type_index type;
    };
    // The offsets follow HLSL packing into 16-byte rows. Tint fills bytes 0 to 15, the four
    // scalars share 16 to 31, and Offset opens the third row at 32. Moving or inserting a member
    // in the shader's buffer shifts the numbers after it. Pad, at 40, is a parameter too but is
    // not listed.
    const Parameter expected[] = {
        {"Tint", 0, typeid(CommonUtilities::Vector4<float>)},
        {"Alpha", 16, typeid(float)},
        {"EmissionStrength", 20, typeid(float)},
        {"ShouldDither", 24, typeid(unsigned int)},
        {"BlendMode", 28, typeid(unsigned int)},
        {"Offset", 32, typeid(CommonUtilities::Vector2<float>)},
    };
    for (const Parameter& p : expected)
    {
        const MaterialParameter* parameter = material.FindParameter(p.name);
        // Fatal, because the next lines dereference the pointer.
        ASSERT_NE(parameter, nullptr) << p.name;
        EXPECT_EQ(parameter->offset, p.offset) << p.name;
        EXPECT_EQ(parameter->type, p.type) << p.name;
    }
    EXPECT_EQ(Floats(material, "Tint", 4), (std::vector<float>{0.5f, 0.5f, 0.5f, 1.0f}));
    EXPECT_EQ(ValueAt<float>(material, "Alpha"), 0.25f);
    EXPECT_EQ(ValueAt<std::uint32_t>(material, "BlendMode"), 9u);
    EXPECT_EQ(Floats(material, "Offset", 2), (std::vector<float>{7.0f, 8.0f}));

    // Only textures below register 16 become slots, by lower-cased name.
    EXPECT_EQ(material.textureSlots, (TextureSlotMap{{"albedotexture", 0}, {"normaltexture", 2}}));

    // Domain 1 is always opaque in the pipeline.
    ASSERT_NE(material.pipelineState.blendState, nullptr);
    // Blend 1 was requested above, so false here comes from the domain and not from a default.
    EXPECT_FALSE(material.pipelineState.blendState->GetDesc().renderTarget[0].blendEnable);
}

// The shader's three defaults each need their own reading: a single 1 spreads to all four
// components, a list is taken in order, and an integer with a leading zero is octal.
TEST_F(MaterialTest, DefaultsOfTemplateTypesFillEveryComponent)
{
    PipelineStateDesc desc;
    desc.name = "M_Templates";
    desc.vertexShader = "MatAny_VS";
    desc.pixelShader = "MatTemplates_PS";
    desc.domain = 1;
    Material material;
    ASSERT_TRUE(engine.CreateMaterialPipeline(desc, material));
    EXPECT_EQ(Floats(material, "Broadcast", 4), (std::vector<float>{1, 1, 1, 1}));
    EXPECT_EQ(Floats(material, "Listed", 4), (std::vector<float>{1, 2, 3, 4}));
    // 010 is 1 * 8 + 0 = 8; reading it as decimal would give 10.
    EXPECT_EQ(ValueAt<std::int32_t>(material, "Octal"), 8);
    ASSERT_NE(material.FindParameter("Broadcast"), nullptr);
    // vector<float, 4> must end up with the same type as float4, because the setters compare types
    // and would otherwise refuse it.
    EXPECT_EQ(material.FindParameter("Broadcast")->type,
              std::type_index(typeid(CommonUtilities::Vector4<float>)));
}

// Each setter is tried first on a parameter of its own type and then on wrong or missing ones. The
// return value tells the caller whether anything was written.
TEST_F(MaterialTest, SettersWriteOnlyParametersOfTheirOwnType)
{
    PipelineStateDesc desc;
    desc.name = "M_Setters";
    desc.vertexShader = "MatAny_VS";
    desc.pixelShader = "MatParameters_PS";
    Material material;
    ASSERT_TRUE(engine.CreateMaterialPipeline(desc, material));

    EXPECT_TRUE(material.SetFloat4("Tint", {1, 0, 1, 1}));
    EXPECT_TRUE(material.SetFloat("Alpha", 0.75f));
    EXPECT_TRUE(material.SetFloat2("Offset", {3, 4}));
    EXPECT_TRUE(material.SetUint("ShouldDither", 1));
    EXPECT_EQ(Floats(material, "Tint", 4), (std::vector<float>{1, 0, 1, 1}));
    EXPECT_EQ(ValueAt<float>(material, "Alpha"), 0.75f);
    EXPECT_EQ(Floats(material, "Offset", 2), (std::vector<float>{3, 4}));
    EXPECT_EQ(ValueAt<std::uint32_t>(material, "ShouldDither"), 1u);

    // The whole block is copied, so a refused setter that wrote anywhere, not just at the named
    // parameter, is noticed.
    const auto before = material.materialBuffer;
    EXPECT_FALSE(material.SetFloat("Tint", 2.0f));            // a float4 parameter
    // Alpha starts at byte 16 and is 4 bytes long. Sixteen bytes written there would run to byte
    // 31 and overwrite EmissionStrength, ShouldDither and BlendMode.
    EXPECT_FALSE(material.SetFloat4("Alpha", {1, 1, 1, 1}));  // a float parameter: 16 bytes would spill
    EXPECT_FALSE(material.SetFloat("Missing", 1.0f));
    EXPECT_FALSE(material.SetUint("Alpha", 3));
    EXPECT_EQ(material.materialBuffer, before);

    auto texture = std::make_shared<Texture>();
    // Slots are stored under lower-cased names, so the name given is matched in any letter case.
    // NormalTexture is declared at t2, hence index 2 in the next line.
    EXPECT_TRUE(material.SetTexture("NormalTEXTURE", texture));
    EXPECT_EQ(material.textures[2], texture);
    EXPECT_FALSE(material.SetTexture("LookupTexture", texture));  // register 20 is not a material slot
}

// Both shaders declare a MaterialBuffer and a NormalTexture, at different registers, which shows
// whose declaration is taken when the two compete.
TEST_F(MaterialTest, TheVertexShadersMaterialBufferAndSlotsComeFirst)
{
    PipelineStateDesc desc;
    desc.name = "M_Wind";
    desc.vertexShader = "MatWind_VS";
    desc.pixelShader = "MatParameters_PS";
    Material material;
    ASSERT_TRUE(engine.CreateMaterialPipeline(desc, material));
    EXPECT_EQ(material.materialBufferRegister, 5u);
    // One parameter, not eight: the two buffers are not merged, and none of the pixel shader's
    // members are kept.
    ASSERT_EQ(material.parameters.size(), 1u);
    EXPECT_EQ(Floats(material, "Wind", 4), (std::vector<float>{1, 2, 3, 4}));
    // For NormalTexture the vertex shader's register 7 beats the pixel shader's 2. Slots are
    // merged by name, unlike the buffers, so AlbedoTexture still arrives from the pixel shader at
    // 0.
    EXPECT_EQ(material.textureSlots.at("normaltexture"), 7u);
    EXPECT_EQ(material.textureSlots.at("albedotexture"), 0u);

    // Set up again with shaders that declare no "MaterialBuffer": the parameters stay.
    desc.name = "M_Wind2";
    // The same material object is used again, so anything found in it afterwards either came from
    // these two shaders or survived from the first set-up.
    desc.vertexShader = "MatAny_VS";
    desc.pixelShader = "MatPlain_PS";
    ASSERT_TRUE(engine.CreateMaterialPipeline(desc, material));
    // Slots are rebuilt at every set-up, so they do not outlive the shaders that declared them,
    // whereas the parameter block does.
    EXPECT_TRUE(material.textureSlots.empty());
    EXPECT_EQ(Floats(material, "Wind", 4), (std::vector<float>{1, 2, 3, 4}));
}

// A failed set-up must leave a material that worked before exactly as it was, whatever the stage
// at which it fails. Each case is the good description with one thing spoiled.
TEST_F(MaterialTest, SetUpIsRefusedWithoutChangingTheMaterial)
{
    PipelineStateDesc good;
    good.name = "M_Kept";
    good.vertexShader = "MatAny_VS";
    good.pixelShader = "MatParameters_PS";
    struct Case
    {
        const char* what;
        PipelineStateDesc desc;
    };
    std::vector<Case> cases;
    // The good description is copied into the list and the copy is then edited through back(), so
    // the cases do not affect each other or the original.
    cases.push_back({"an empty name", good});
    cases.back().desc.name.clear();
    cases.push_back({"a missing vertex shader", good});
    cases.back().desc.vertexShader = "Missing_VS";
    cases.push_back({"a missing geometry shader", good});
    cases.back().desc.geometryShader = "Missing_GS";
    cases.back().desc.flags = PipelineStateDesc::GeometryShaderFlag;
    cases.push_back({"domain 3", good});
    cases.back().desc.domain = 3;
    cases.push_back({"a shader outside the folder", good});
    cases.back().desc.pixelShader = "../Outside_PS";
    cases.push_back({"a 144-byte MaterialBuffer", good});
    // Nine float4 members make 9 * 16 = 144 bytes, which is more than the material block holds.
    cases.back().desc.pixelShader = "MatLarge_PS";
    cases.push_back({"the mesh layout for a particle vertex shader", good});
    cases.back().desc.vertexShader = "MatParticle_VS";
    // Domain 1 selects the mesh layout, which has no LIFETIME for this shader. This case fails at
    // building the pipeline, after the shaders themselves were found.
    cases.back().desc.domain = 1;

    for (const Case& c : cases)
    {
        Material material;
        ASSERT_TRUE(engine.CreateMaterialPipeline(good, material));
        // Alpha is moved off its declared default of 0.25, so a refused set-up that put the
        // defaults back into the block would be caught too.
        ASSERT_TRUE(material.SetFloat("Alpha", 0.5f));
        const auto buffer = material.materialBuffer;
        EXPECT_FALSE(engine.CreateMaterialPipeline(c.desc, material)) << c.what;
        EXPECT_EQ(material.GetName(), "M_Kept") << c.what;
        EXPECT_EQ(material.materialBuffer, buffer) << c.what;
        // Seven counts Pad as well as the six parameters listed in the first test. MatLarge_PS
        // would bring nine, so a partly applied set-up shows here.
        EXPECT_EQ(material.parameters.size(), 7u) << c.what;
    }
}

// Without a "PSO" member the reader reports success but applies nothing, not even the name or the
// render flags that the file does contain. A caller can therefore not take true to mean that the
// material has a pipeline.
TEST_F(MaterialTest, FileWithoutPipelineSucceedsAndChangesNothing)
{
    Material material;
    EXPECT_TRUE(Read(R"({"Name": "M_NoPso", "ParticleSystem": true, "RenderFlags": ["RenderFlag_Alpha"],
                         "Settings": {"Tint": {"r": 1, "g": 1, "b": 1, "a": 1}}})",
                     material));
    EXPECT_EQ(material.GetName(), "");
    EXPECT_EQ(material.GetRenderFlags(), 0u);
    EXPECT_EQ(material.pipelineState.vertexShader, nullptr);
    EXPECT_FALSE(material.HasParameters());
}

// A table of whole files, each checked for whether it loads and then for its flags, blending and
// depth writes. The particle layout is chosen by the file's particle key or by domain 2, and
// "RenderFlags" replaces the flags afterwards.
TEST_F(MaterialTest, PipelineKeysDomainsAndRenderFlags)
{
    struct Case
    {
        const char* what;
        std::string text;
        // In a row where this is false, the columns after it are not compared.
        bool loads;
        std::uint32_t flags;
        std::uint8_t pipelineBlendEnabled;  // 0 off, 1 on
        bool depthWrites;
    };
    // Two rows in numbers: M_D ends with 9, the sum of the bits 8 and 1 of its two known names.
    // M_F starts with 256 for its particle key, but its list replaces that, leaving 4 and not 260;
    // its particle shader still loads, so the layout does not depend on the final flags. For the
    // 8-bit key, 259 = 256 + 3, of which the low eight bits are 3.
    const Case cases[] = {
        {"domain 1 forces the pipeline opaque and keeps blend 3 in the description",
         R"({"Name": "M_A", "PSO": {"VertexShader": "MatAny_VS", "PixelShader": "MatParameters_PS", "Domain": 1,
             "Blend": 3}})",
         true, 0, 0, true},
        {"domain 0 keeps the blend",
         R"({"Name": "M_B", "PSO": {"VertexShader": "MatAny_VS", "PixelShader": "MatPlain_PS", "Blend": 3.9}})",
         true, 0, 1, true},
        {"domain 2 tests depth without writing",
         R"({"Name": "M_C", "PSO": {"VertexShader": "MatParticle_VS", "PixelShader": "MatPlain_PS", "Domain": 2,
             "DepthStencilMode": 1}})",
         true, 0, 0, false},
        {"render flags replace the flags, unknown names and non-strings skipped",
         R"({"Name": "M_D", "PSO": {"VertexShader": "MatAny_VS", "PixelShader": "MatPlain_PS"},
             "RenderFlags": ["RenderFlag_Alpha", "RenderFlag_Domain_Forward", "RenderFlag_Nothing", 7]})",
         true, 9, 0, true},
        {"a geometry shader's flag is dropped by render flags",
         R"({"Name": "M_E", "PSO": {"VertexShader": "MatAny_VS", "PixelShader": "MatPlain_PS",
             "GeometryShader": "MatPlain_PS"}, "RenderFlags": []})",
         false, 0, 0, true},
        {"particle layout by the flag in domain 0; render flags drop bit 256",
         R"({"Name": "M_F", "ParticleSystem": true, "PSO": {"VertexShader": "MatParticle_VS",
             "PixelShader": "MatPlain_PS"}, "RenderFlags": ["RenderFlag_Additive"]})",
         true, 4, 0, true},
        {"without the particle flag domain 0 takes the mesh layout",
         R"({"Name": "M_G", "PSO": {"VertexShader": "MatParticle_VS", "PixelShader": "MatPlain_PS"}})", false,
         0, 0, true},
        {"domain 3 fails",
         R"({"Name": "M_H", "PSO": {"VertexShader": "MatAny_VS", "PixelShader": "MatPlain_PS",
             "Domain": 3}})",
         false, 0, 0, true},
        {"an 8-bit key keeps the low bits (259 is domain 3)",
         R"({"Name": "M_I", "PSO": {"VertexShader": "MatAny_VS", "PixelShader": "MatPlain_PS", "Domain": 259}})",
         false, 0, 0, true},
    };
    for (const Case& c : cases)
    {
        Material material;
        const bool loaded = Read(c.text, material);
        EXPECT_EQ(loaded, c.loads) << c.what;
        // A refused file has no pipeline to look at, and the state pointers checked below would be
        // null. A result that differs from the expected one has been reported already.
        if (!loaded || !c.loads)
        {
            continue;
        }
        EXPECT_EQ(material.GetRenderFlags(), c.flags) << c.what;
        ASSERT_NE(material.pipelineState.blendState, nullptr) << c.what;
        EXPECT_EQ(material.pipelineState.blendState->GetDesc().renderTarget[0].blendEnable,
                  c.pipelineBlendEnabled != 0)
            << c.what;
        ASSERT_NE(material.pipelineState.depthStencilState, nullptr) << c.what;
        EXPECT_EQ(material.pipelineState.depthStencilState->GetDesc().depthWriteEnable, c.depthWrites)
            << c.what;
    }
    // The flags of a file without "RenderFlags": particle and geometry bits of the description.
    Material particle;
    ASSERT_TRUE(Read(R"({"Name": "M_J", "ParticleSystem": true, "PSO": {"VertexShader": "MatParticle_VS",
                         "PixelShader": "MatPlain_PS", "Topology": 1}})",
                     particle));
    // With no "RenderFlags" list nothing replaces the flags, so the particle bit stays. Compare
    // M_F above, where a list removed it.
    EXPECT_EQ(particle.GetRenderFlags(), RenderFlag::ParticleSystem);
    EXPECT_EQ(particle.description.topology, 1);
    EXPECT_EQ(particle.description.depthStencilMode, 1);  // the file's default, not the description's 3
}

// Settings are matched by key against the shader's parameters. Colour objects are written to the
// parameter they name; the scalars EmissionStrength, ShouldDither and BlendMode are written
// together as soon as one key matches any parameter.
TEST_F(MaterialTest, SettingsWriteColoursAndTheSharedValuesOnlyForMatchingKeys)
{
    struct Case
    {
        const char* what;
        const char* settings;
        std::vector<float> tint;
        float alpha;
        float emission;
        std::uint32_t dither;
        std::uint32_t blendMode;
        std::vector<float> offset;
    };
    // BlendMode tells whether the shared values were written: the shader declares 9, and it turns
    // to 0 as soon as one key names a parameter. Alpha stays 0.25 in the first row although the
    // file says 0.5, since a plain float key only counts as a match. In the fifth row the
    // three-member colour is dropped, but ShouldDither still matches, and 3.7 is cut to 3.
    const Case cases[] = {
        {"a float4 colour, and the float key writes nothing itself",
         R"({"Tint": {"r": 1, "g": 0.5, "b": 0, "a": 1}, "Alpha": 0.5})",
         {1, 0.5f, 0, 1},
         0.25f,
         1,
         0,
         0,
         {7, 8}},
        {"the key EmissionStrength alone names a parameter",
         R"({"EmissionStrength": 2})",
         {0.5f, 0.5f, 0.5f, 1},
         0.25f,
         2,
         0,
         0,
         {7, 8}},
        {"no key names a parameter: nothing is written",
         R"({"Glow": 1, "EmissionStrength2": 4})",
         {0.5f, 0.5f, 0.5f, 1},
         0.25f,
         1,
         0,
         9,
         {7, 8}},
        {"a float2 takes r and g; ShouldDither true",
         R"({"Offset": {"r": 1, "g": 2}, "ShouldDither": true})",
         {0.5f, 0.5f, 0.5f, 1},
         0.25f,
         1,
         1,
         0,
         {1, 2}},
        {"a colour with the wrong member count is not written",
         R"({"Tint": {"r": 1, "g": 1, "b": 1}, "ShouldDither": 3.7})",
         {0.5f, 0.5f, 0.5f, 1},
         0.25f,
         1,
         3,
         0,
         {7, 8}},
        {"an empty array is no settings", R"([])", {0.5f, 0.5f, 0.5f, 1}, 0.25f, 1, 0, 9, {7, 8}},
    };
    for (const Case& c : cases)
    {
        Material material;
        // A new material for each row, so the shader's declared defaults are the starting point
        // and no row sees values from the one before.
        ASSERT_TRUE(Read(ParameterMaterial(std::string("\"Settings\": ") + c.settings), material)) << c.what;
        EXPECT_EQ(Floats(material, "Tint", 4), c.tint) << c.what;
        EXPECT_EQ(ValueAt<float>(material, "Alpha"), c.alpha) << c.what;
        EXPECT_EQ(ValueAt<float>(material, "EmissionStrength"), c.emission) << c.what;
        EXPECT_EQ(ValueAt<std::uint32_t>(material, "ShouldDither"), c.dither) << c.what;
        EXPECT_EQ(ValueAt<std::uint32_t>(material, "BlendMode"), c.blendMode) << c.what;
        EXPECT_EQ(Floats(material, "Offset", 2), c.offset) << c.what;
    }
}

// Entries of the "Texture" list are handled one by one; those that cannot be used are passed over
// and do not make the file fail.
TEST_F(MaterialTest, TexturesBindByNameAnyCaseAndRememberTheirPathFromTextures)
{
    // An absolute path resolves to itself: ".../Assets/Textures/Rocks/T_Rock.dds".
    const std::string rock = (ShaderTree().root / "Assets" / "Textures" / "Rocks" / "T_Rock.dds").string();
    Material material;
    // The first two entries bind to slots 0 and 2. LookupTexture names an existing file but sits
    // at register 20 and has no slot, "Missing" is no texture of the shader, and the second
    // AlbedoTexture entry has no value and must not clear slot 0. The bare 42 is not an object at
    // all.
    ASSERT_TRUE(Read(ParameterMaterial(R"("Texture": [
        {"key": "AlbedoTexture", "value": ")" +
                                       rock + R"("},
        {"key": "normalTEXTURE", "value": "Loose/T_Loose.dds"},
        {"key": "LookupTexture", "value": "Textures/Rocks/T_Rock.dds"},
        {"key": "AlbedoTexture"},
        {"key": "Missing", "value": "Textures/Missing.dds"},
        42])"),
                     material));
    ASSERT_NE(material.textures[0], nullptr);
    ASSERT_NE(material.textures[2], nullptr);
    // One file, one texture object, whichever text names it.
    EXPECT_EQ(material.textures[0], engine.LoadTexture("Textures/Rocks/T_Rock.dds"));
    // Two textures are bound but only one path is kept: "Loose/T_Loose.dds" has no "Textures"
    // folder in it from which a path could start.
    EXPECT_EQ(material.texturePaths.size(), 1u);
    // The key keeps the letter case of the file, unlike the slot names. The absolute path is cut
    // so that it begins at "Textures".
    EXPECT_EQ(material.texturePaths.at("AlbedoTexture"), fs::path("Textures") / "Rocks" / "T_Rock.dds");
}

// The reader does not turn JSON errors into a false result, so callers of ReadMaterial must be
// ready for an exception as well as for a refusal.
TEST_F(MaterialTest, JsonErrorsReachTheCallerWithTheLibrarysText)
{
    struct Case
    {
        const char* text;
        const char* message;
    };
    // The name is required: the second text has no "Name", which reads as null and fails as a
    // non-string. The rows after it carry a valid name so that they get as far as the member they
    // test.
    const Case cases[] = {
        {R"({"Name": )", "syntax error"},
        {R"({"PSO": {}})", "type must be string, but is null"},
        {R"({"Name": 5})", "type must be string, but is number"},
        {R"({"Name": "M", "ParticleSystem": 1})", "type must be boolean, but is number"},
        {R"({"Name": "M", "PSO": {"VertexShader": 3}})", "type must be string, but is number"},
        {R"({"Name": "M", "PSO": {"VertexShader": "MatAny_VS", "PixelShader": "MatPlain_PS", "Topology": "4"}})",
         "type must be number, but is string"},
        {R"({"Name": "M", "PSO": {"VertexShader": "MatAny_VS", "PixelShader": "MatParameters_PS"},
            "Settings": 5})",
         "cannot use key() for non-object iterators"},
        {R"({"Name": "M", "PSO": {"VertexShader": "MatAny_VS", "PixelShader": "MatParameters_PS"},
            "Texture": [{"key": 1, "value": "x"}]})",
         "type must be string, but is number"},
    };
    for (const Case& c : cases)
    {
        Material material;
        // Caught by hand because the message is compared as well as the type. An exception of
        // another type is not caught here and fails the test.
        try
        {
            Read(c.text, material);
            ADD_FAILURE() << "no exception for " << c.text;
        }
        catch (const nlohmann::json::exception& e)
        {
            // Only a part of the text is searched for, since the library puts its own error
            // identifier in front of the message.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

// Covers the path-based entry point: a good file, a missing one and a folder given in place of a
// file. The last two are refused by the return value, without an exception.
TEST_F(MaterialTest, FilesThatCannotBeReadAreRefused)
{
    const ShaderTestTree& tree = ShaderTree();
    WriteText(tree.root / "Assets" / "Materials" / "M_File.json",
              R"({"Name": "M_File", "PSO": {"VertexShader": "MatAny_VS", "PixelShader": "MatPlain_PS"}})");
    Material material;
    EXPECT_TRUE(engine.LoadMaterial((tree.root / "Assets" / "Materials" / "M_File.json").string(), material));
    EXPECT_EQ(material.GetName(), "M_File");

    Material other;
    EXPECT_FALSE(engine.LoadMaterial((tree.root / "Assets" / "Materials" / "Missing.json").string(), other));
    EXPECT_FALSE(engine.LoadMaterial((tree.root / "Assets" / "Materials").string(), other));
    // Nesting deeper than a material file ever goes is refused before anything is read from it.
    const std::string deep =
        R"({"Name": "M_Deep", "Settings": )" + std::string(200, '[') + std::string(200, ']') + "}";
    // The brackets are balanced, so this is valid JSON. It also has no "PSO", and such a file
    // would otherwise succeed, so the refusal comes from the nesting depth.
    EXPECT_FALSE(engine.ReadMaterial(deep, other));
    EXPECT_EQ(other.GetName(), "");
}

// With tracking off, registering is allowed but leaves no record, and the lookup answers with null
// and not with an empty list.
TEST_F(MaterialTest, RegistrationRecordsOnlyWithTrackingOn)
{
    auto material = std::make_shared<Material>();
    PipelineStateDesc desc;
    desc.name = "M_Registered";
    desc.vertexShader = "MatAny_VS";
    desc.pixelShader = "MatPlain_PS";
    ASSERT_TRUE(engine.CreateMaterialPipeline(desc, *material));
    // The engine is shared, so this also checks that no earlier test left tracking on.
    ASSERT_FALSE(engine.IsMaterialTracking());
    engine.RegisterMaterial(material);
    EXPECT_EQ(engine.GetMaterialsUsingShader("MatPlain_PS"), nullptr);
}

TEST_F(MaterialTest, WithTrackingMaterialsAreRecordedByShaderAndKeepOnlyTheirShadersTextures)
{
    // A renderer started with material tracking on; the one started without it comes back at the end.
    ASSERT_TRUE(engine.InitializeHeadlessDevice(Kiv::Gpu::BackendKind::Null, 64, 64, true));
    const ShaderTestTree& tree = ShaderTree();
    // The file name is in lower case because the lookup lower-cases "MatSource_PS" first; on a
    // case-sensitive file system another spelling would not be found.
    WriteText(tree.sources / "matsource_ps.hlsl", PlainPs);
    // MatSource_PS is left out of this list, so registering its material has to compile it from
    // the source written above.
    for (const char* loaded : {"MatAny_VS", "MatPlain_PS", "MatWind_VS", "MatParticle_VS"})
    {
        ASSERT_TRUE(engine.LoadCompiledShader(loaded)) << loaded;
    }

    // Fills in only the description and builds no pipeline. Registration goes by the shader names
    // in the description, which also lets a material name shaders that do not exist.
    auto make = [&](const char* name, const char* vertex, const char* pixel)
    {
        auto material = std::make_shared<Material>();
        material->description.name = name;
        material->description.vertexShader = vertex;
        material->description.pixelShader = pixel;
        return material;
    };
    auto first = make("M_One", "MatAny_VS", "MatPlain_PS");
    auto second = make("M_Two", "MatAny_VS", "MatPlain_PS");
    auto compiled = make("M_Three", "MatWind_VS", "MatSource_PS");
    auto broken = make("M_Four", "MatParticle_VS", "Nowhere_PS");
    // A name from a material file that leads out of the source folder compiles nothing there.
    WriteText(tree.sources.parent_path() / "outside_ps.hlsl", PlainPs);
    auto escaping = make("M_Five", "MatOutside_VS", "../outside_ps");
    // The order counts: materials are listed under a shader in the order they were registered, and
    // the lists below are compared in that order.
    for (const auto& material : {first, second, compiled, broken, escaping})
    {
        engine.RegisterMaterial(material);
    }
    EXPECT_FALSE(engine.HasShader("outside_ps"));
    EXPECT_EQ(engine.GetMaterialsUsingShader("../outside_ps"), nullptr);
    EXPECT_EQ(engine.GetMaterialsUsingShader("matoutside_vs"), nullptr);
    using List = std::vector<std::shared_ptr<Material>>;
    // Null means that nothing is recorded, so this is checked before the pointer is dereferenced.
    ASSERT_NE(engine.GetMaterialsUsingShader("matplain_ps"), nullptr);
    EXPECT_EQ(*engine.GetMaterialsUsingShader("matplain_ps"), (List{first, second}));
    // Asked in the mixed case of the description here and in lower case above: the lookup ignores
    // letter case.
    EXPECT_EQ(*engine.GetMaterialsUsingShader("MatAny_VS"), (List{first, second}));
    // A pixel shader that was not loaded is compiled from its source under its lower-cased name.
    EXPECT_TRUE(engine.HasShader("matsource_ps"));
    EXPECT_EQ(*engine.GetMaterialsUsingShader("matsource_ps"), (List{compiled}));
    EXPECT_EQ(*engine.GetMaterialsUsingShader("matwind_vs"), (List{compiled}));
    // A pixel shader that cannot be compiled ends the registration before the vertex shader.
    EXPECT_EQ(engine.GetMaterialsUsingShader("nowhere_ps"), nullptr);
    // MatParticle_VS was loaded without trouble, so the missing record comes from the failed pixel
    // shader, which is handled first.
    EXPECT_EQ(engine.GetMaterialsUsingShader("matparticle_vs"), nullptr);

    // Set up again on shaders without textures, a tracked material forgets the old ones.
    Material material;
    ASSERT_TRUE(Read(ParameterMaterial(R"("Texture": [
        {"key": "AlbedoTexture", "value": "Textures/Rocks/T_Rock.dds"}])"),
                     material));
    ASSERT_NE(material.textures[0], nullptr);
    ASSERT_EQ(material.texturePaths.size(), 1u);
    // A copy of the material's own description with only the pixel shader changed. Neither shader
    // now declares a texture, so slot 0 has nothing to belong to.
    PipelineStateDesc plain = material.description;
    plain.pixelShader = "MatPlain_PS";
    ASSERT_TRUE(engine.CreateMaterialPipeline(plain, material));
    EXPECT_EQ(material.textures[0], nullptr);
    EXPECT_TRUE(material.texturePaths.empty());

    // The registrations go with the renderer that made them: started again, it answers none of them.
    ASSERT_TRUE(engine.InitializeHeadlessDevice(Kiv::Gpu::BackendKind::Null, 64, 64, false));
    // The same lookup gave two materials before the restart. Starting with false also returns the
    // shared engine to the untracked mode that the other tests expect.
    EXPECT_EQ(engine.GetMaterialsUsingShader("matplain_ps"), nullptr);
    EXPECT_EQ(engine.GetMaterialsUsingShader("matsource_ps"), nullptr);
}

}  // namespace
