// The shared include EngineAssets/Shaders/Common.hlsl against the engine's buffer and register table.
#include <gtest/gtest.h>

#include "TestShaders.h"
#include "platform/gpu/shader/CbufferLayout.h"
#include "platform/gpu/shader/HlslCompiler.h"
#include "platform/gpu/shader/ShaderReflector.h"

namespace Kiv::GpuShader
{
namespace
{

// Compiles a pixel shader that does nothing but include Common.hlsl. The defines go in front of
// the include, because a macro set after it could no longer choose what the include declares. A
// failed compile or reflection is recorded without stopping, so callers check the buffer or
// sampler count before they index.
HlslReflection ReflectInclude(const std::string& defines)
{
    const std::string source =
        defines + "#include \"Common.hlsl\"\nfloat4 main() : SV_Target { return 0; }\n";
    const std::string path = ShaderTest::SourceDir() + "/EngineAssets/Shaders/ContractCheck_PS.hlsl";
    HlslCompileResult compiled = HlslCompiler::Compile(source, path, HlslStage::Pixel);
    EXPECT_TRUE(compiled.ok) << compiled.diagnostics;
    HlslReflection reflection;
    std::string error;
    EXPECT_TRUE(ShaderReflector::Reflect(compiled.shader, &reflection, &error, true)) << error;
    return reflection;
}

// A missing name records a failure and gives ~0u, which equals none of the expected offsets, so
// the caller's comparison fails too and the remaining cases still run.
uint32_t OffsetOf(const ReflectedConstantBuffer& buffer, const std::string& name)
{
    for (const ReflectedVariable& variable : buffer.variables)
    {
        if (variable.name == name)
        {
            return variable.offset;
        }
    }
    ADD_FAILURE() << buffer.name << " has no " << name;
    return ~0u;
}

TEST(ContractInclude, FifteenBuffersAtTheirRegistersWithTheirSizes)
{
    const HlslReflection reflection = ReflectInclude("");
    // A row's position is its register: FXAABuffer is row 14 and must sit at b14. Inserting or
    // reordering a row therefore moves the expected register of those after it. Sizes are in
    // bytes.
    const std::pair<const char*, uint32_t> expected[] = {
        {"FrameBuffer", 512},       {"ObjectBuffer", 144}, {"AnimationBuffer", 8192},
        {"MaterialBuffer", 128},    {"LightBuffer", 1040}, {"DebugBuffer", 16},
        {"VideoInfoBuffer", 16},    {"TimerBuffer", 16},   {"BloomBuffer", 16},
        {"PostProcessBuffer", 528}, {"ColorBuffer", 32},   {"HealthAndManaBuffer", 16},
        {"BakedShadowBuffer", 112}, {"VolumeBuffer", 656}, {"FXAABuffer", 16}};
    ASSERT_EQ(reflection.constantBuffers.size(), std::size(expected));
    for (uint32_t slot = 0; slot < std::size(expected); ++slot)
    {
        const ReflectedConstantBuffer& buffer = reflection.constantBuffers[slot];
        EXPECT_EQ(buffer.name, expected[slot].first);
        EXPECT_EQ(buffer.bindPoint, slot) << buffer.name;
        EXPECT_EQ(buffer.size, expected[slot].second) << buffer.name;
        // The message dereferences the result, which is sound because the streamed text is
        // evaluated only when the expectation fails, that is, when there is a problem to print.
        EXPECT_FALSE(CbufferLayout::CheckStd140(buffer)) << *CbufferLayout::CheckStd140(buffer);
        EXPECT_FALSE(CbufferLayout::CheckTightOffsets(buffer)) << *CbufferLayout::CheckTightOffsets(buffer);
    }
}

TEST(ContractInclude, FieldsSitAtTheOffsetsTheEngineWrites)
{
    const HlslReflection reflection = ReflectInclude("");
    ASSERT_EQ(reflection.constantBuffers.size(), 15u);
    const auto& buffers = reflection.constantBuffers;
    struct Case
    {
        uint32_t slot;
        const char* field;
        uint32_t offset;
    };
    // The slot is used as an index into the reflected buffers, which the test above pins to the
    // register order. LightCount at 1024 follows from 8 lights of 128 bytes, and FogHeight at 640
    // is 8 strides of 80.
    const Case cases[] = {
        {0, "CameraPosition", 192},      {0, "PlayerTrail", 224},     {0, "ClientWidth", 480},
        {0, "PlayerObjectId", 492},      {0, "ChargeEffect", 496},    {1, "Skinned", 128},
        {1, "ObjectParameter", 140},     {4, "LightCount", 1024},     {9, "KernelSize", 512},
        {10, "TintEnabled", 16},         {12, "BakedLightColor", 64}, {12, "BakedLightPosition", 80},
        {12, "BakedLightDirection", 96}, {13, "FogHeight", 640},      {13, "VolumeCount", 648}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(OffsetOf(buffers[c.slot], c.field), c.offset) << c.field;
    }
    const ReflectedVariable& lights = buffers[4].variables[0];
    EXPECT_EQ(lights.elements, 8u);
    EXPECT_EQ(lights.arrayStride, 128u);
    ASSERT_EQ(lights.members.size(), 11u);
    // Type at 28 is the last four bytes of the light's second 16-byte register. ShadowMatrix at 64
    // leaves 64 bytes up to the stride of 128, the size of a 4x4 float matrix.
    EXPECT_EQ(lights.members[3].name, "Type");
    EXPECT_EQ(lights.members[3].offset, 28u);
    EXPECT_EQ(lights.members[10].name, "ShadowMatrix");
    EXPECT_EQ(lights.members[10].offset, 64u);
    EXPECT_EQ(buffers[13].variables[0].arrayStride, 80u);
}

TEST(ContractInclude, SamplersAtTheirRegisters)
{
    const HlslReflection reflection = ReflectInclude("");
    const char* names[] = {"TrilinearWrap", "ShadowSampler", "TrilinearClamp", "PointClamp", "PointWrap"};
    ASSERT_EQ(reflection.samplers.size(), std::size(names));
    // As with the buffers, the position in names is the register, so the order of the list is part
    // of what is checked.
    for (uint32_t reg = 0; reg < std::size(names); ++reg)
    {
        EXPECT_EQ(reflection.samplers[reg].name, names[reg]);
        EXPECT_EQ(reflection.samplers[reg].bindPoint, reg);
    }
}

TEST(ContractInclude, VariantsForAntiAliasingAndCustomMaterials)
{
    const HlslReflection fxaa = ReflectInclude("#define KIV_FXAA_AT_B0\n");
    ASSERT_FALSE(fxaa.constantBuffers.empty());
    EXPECT_EQ(fxaa.constantBuffers[0].name, "FXAABuffer");
    EXPECT_EQ(fxaa.constantBuffers[0].bindPoint, 0u);
    // 15 buffers less the FrameBuffer leave 14, since FXAABuffer moves from b14 to b0 and is not
    // declared twice.
    EXPECT_EQ(fxaa.constantBuffers.size(), 14u) << "the Frame Buffer gives way";

    const HlslReflection custom = ReflectInclude(
        "#define KIV_CUSTOM_MATERIAL_BUFFER\ncbuffer MaterialBuffer : register(b3) { float4 Tint = 1; };\n");
    const ReflectedConstantBuffer* material = ShaderTest::FindBuffer(custom, "MaterialBuffer");
    ASSERT_NE(material, nullptr);
    ASSERT_EQ(material->variables.size(), 1u);
    // The scalar 1 fills all four components of Tint, so the default is 4 floats of 4 bytes, 16 in
    // all.
    EXPECT_EQ(material->variables[0].defaultValue.size(), 16u);
}

}  // namespace
}  // namespace Kiv::GpuShader
