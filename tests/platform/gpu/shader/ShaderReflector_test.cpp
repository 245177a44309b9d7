/*
 * Checks what reflection of compiled HLSL reports: constant buffers and their variables, textures,
 * samplers, the shader stage, and the refusal of SPIR-V that cannot be read. Most tests start from
 * the one pixel shader in SeveralResources, and each compiles it afresh, so no state passes
 * between them. One test feeds a reflected buffer on to CbufferLayout, and the damage test sends
 * the same broken words to both the reflector and GlslTranslator. Expected offsets, registers and
 * counts are written out by hand, so a change to the shared shader has to be carried into several
 * tests.
 */
#include "platform/gpu/shader/ShaderReflector.h"

#include <gtest/gtest.h>

#include <cstring>

#include "TestShaders.h"
#include "platform/gpu/shader/CbufferLayout.h"
#include "platform/gpu/shader/GlslTranslator.h"

namespace Kiv::GpuShader
{
namespace
{

using ShaderTest::FindBuffer;

// The main function reads every resource except NeverRead and Unused, and those two are what the
// tests on unread resources rely on. Dropping a term from the sum can therefore make its buffer or
// texture vanish from the default reflection. The register numbers have gaps, so a reflector that
// merely counted resources would not match them. Wrap is declared before Clamp but has the higher
// register, which makes sampler order observable.
const char* const SeveralResources = R"(
cbuffer First : register(b2)
{
    float3 Direction;
    float Strength;
    float4 Color = {1, 0.5, 0.25, 1};
    row_major float4x4 Transform;
    int2 Cells;
    uint Mask = 7;
    float Gloss = 0.75;
};

struct Pair
{
    float4 A;
    float4 B;
};

cbuffer Second : register(b7)
{
    Pair Pairs;
    float3x4 Wide;
    float __Hidden;
    float After;
};

cbuffer NeverRead : register(b9)
{
    float4 Nothing;
};

Texture1D Line : register(t1);
Texture2D Plane : register(t4);
Texture3D Volume : register(t9);
TextureCube Sky : register(t12);
Texture2DArray Layers : register(t20);
Texture2D Unused : register(t30);
SamplerState Wrap : register(s2);
SamplerState Clamp : register(s0);

float4 main(float4 position : SV_Position) : SV_Target
{
    float4 sum = Line.Sample(Wrap, 0.5) + Plane.Sample(Clamp, position.xy) + Volume.Sample(Wrap, position.xyz)
               + Sky.Sample(Clamp, position.xyz) + Layers.Sample(Wrap, position.xyz);
    sum += float4(Direction * Strength, Gloss) * Color + mul(position, Transform) + float4(Cells, Mask, 0);
    sum += Pairs.A + Pairs.B + mul(Wide, position).xyzz + __Hidden + After;
    return sum;
}
)";

// Gives the raw memory of the floats, the form in which a variable's default value is compared. On
// a little-endian machine 0.75f becomes 00 00 40 3F.
std::vector<uint8_t> FloatBytes(std::initializer_list<float> values)
{
    std::vector<uint8_t> bytes(values.size() * 4);
    std::memcpy(bytes.data(), values.begin(), bytes.size());
    return bytes;
}

TEST(ShaderReflector, ConstantBuffersGiveNamesRegistersSizesOffsetsAndDefaults)
{
    const HlslReflection reflection = ShaderTest::Reflect(SeveralResources, HlslStage::Pixel);
    EXPECT_EQ(reflection.kind, HlslStage::Pixel);
    EXPECT_GT(reflection.instructionCount, 0u);
    ASSERT_EQ(reflection.constantBuffers.size(), 2u) << "a buffer the shader never reads is not listed";

    const ReflectedConstantBuffer* first = FindBuffer(reflection, "First");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->bindPoint, 2u);
    EXPECT_EQ(first->size, 112u);
    // One row per variable of First, in declaration order, because the loop below compares by
    // index.
    struct Expected
    {
        const char* name;
        const char* type;
        uint32_t rows;
        uint32_t columns;
        uint32_t offset;
        std::vector<uint8_t> defaultValue;
    };
    // Offsets follow HLSL packing into 16-byte registers: Strength fills the last 4 bytes after
    // the 12 of Direction, Color opens the register at 16, and Transform takes 64 bytes from 32,
    // so Cells lands at 96. Gloss ends at 108 + 4 = 112, the buffer size checked above. An empty
    // default means the source gives no initializer, which is distinct from a default of zero
    // bytes. A scalar uint is reported as "dword".
    const Expected expected[] = {
        {"Direction", "float3", 1, 3, 0, {}},
        {"Strength", "float", 1, 1, 12, {}},
        {"Color", "float4", 1, 4, 16, FloatBytes({1, 0.5f, 0.25f, 1})},
        {"Transform", "float4x4", 4, 4, 32, {}},
        {"Cells", "int2", 1, 2, 96, {}},
        {"Mask", "dword", 1, 1, 104, {7, 0, 0, 0}},
        {"Gloss", "float", 1, 1, 108, FloatBytes({0.75f})},
    };
    // Must stop the test on a mismatch, since the loop indexes both lists with the same counter.
    ASSERT_EQ(first->variables.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        const ReflectedVariable& v = first->variables[i];
        EXPECT_EQ(v.name, expected[i].name);
        EXPECT_EQ(v.typeName, expected[i].type) << v.name;
        EXPECT_EQ(v.rows, expected[i].rows) << v.name;
        EXPECT_EQ(v.columns, expected[i].columns) << v.name;
        EXPECT_EQ(v.offset, expected[i].offset) << v.name;
        EXPECT_EQ(v.defaultValue, expected[i].defaultValue) << v.name;
    }

    const ReflectedConstantBuffer* second = FindBuffer(reflection, "Second");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->bindPoint, 7u);
    ASSERT_EQ(second->variables.size(), 4u);
    const ReflectedVariable& pairs = second->variables[0];
    EXPECT_TRUE(pairs.isStruct);
    EXPECT_EQ(pairs.typeName, "Pair");
    ASSERT_EQ(pairs.members.size(), 2u);
    EXPECT_EQ(pairs.members[1].name, "B");
    // B follows the 16 bytes of A. Pairs itself sits at the start of the buffer, so this value is
    // the same counted from the struct or from the buffer.
    EXPECT_EQ(pairs.members[1].offset, 16u);
    const ReflectedVariable& wide = second->variables[1];
    EXPECT_EQ(wide.typeName, "float3x4");
    EXPECT_EQ(wide.rows, 3u);
    EXPECT_EQ(wide.columns, 4u);
}

TEST(ShaderReflector, TightFlatteningFollowsReflectionRules)
{
    const HlslReflection reflection = ShaderTest::Reflect(SeveralResources, HlslStage::Pixel);
    const ReflectedConstantBuffer* second = FindBuffer(reflection, "Second");
    ASSERT_NE(second, nullptr);
    // Tight offsets are running sums of the sizes kept: 16 for Pairs.A, 16 for Pairs.B and 3 * 4 *
    // 4 = 48 for Wide, which puts After at 80. They are no substitute for the packed offsets that
    // the reflection itself carries.
    const std::vector<TightVariable> flat = CbufferLayout::FlattenTight(*second);
    // struct members joined with ".", the "__" leaf left out without advancing, float3x4 = 48 bytes
    const std::vector<std::pair<std::string, uint32_t>> expected = {
        {"Pairs.A", 0}, {"Pairs.B", 16}, {"Wide", 32}, {"After", 80}};
    ASSERT_EQ(flat.size(), expected.size());
    for (size_t i = 0; i < flat.size(); ++i)
    {
        EXPECT_EQ(flat[i].name, expected[i].first);
        EXPECT_EQ(flat[i].offset, expected[i].second) << flat[i].name;
    }
    EXPECT_EQ(flat[2].size, 48u);
}

TEST(ShaderReflector, TexturesAndSamplersGiveRegistersAndDimensionsInRegisterOrder)
{
    const HlslReflection reflection = ShaderTest::Reflect(SeveralResources, HlslStage::Pixel);
    // Each row is name, register and dimension. The dimension is 1, 2 or 3 for the plain textures
    // but 0 for both the cube and the array, so only viewDimension, checked after the loop, tells
    // those two apart.
    const std::vector<std::tuple<std::string, uint32_t, uint32_t>> textures = {
        {"Line", 1, 1}, {"Plane", 4, 2}, {"Volume", 9, 3}, {"Sky", 12, 0}, {"Layers", 20, 0}};
    ASSERT_EQ(reflection.textures.size(), textures.size()) << "an unread texture is not listed";
    for (size_t i = 0; i < textures.size(); ++i)
    {
        EXPECT_EQ(reflection.textures[i].name, std::get<0>(textures[i]));
        EXPECT_EQ(reflection.textures[i].bindPoint, std::get<1>(textures[i]));
        EXPECT_EQ(reflection.textures[i].dimension, std::get<2>(textures[i])) << reflection.textures[i].name;
    }
    EXPECT_EQ(reflection.textures[3].viewDimension, SrvDimension::TextureCube);
    EXPECT_EQ(reflection.textures[4].viewDimension, SrvDimension::Texture2DArray);
    ASSERT_EQ(reflection.samplers.size(), 2u);
    // Clamp comes first because it is in s0, although the source declares it after Wrap in s2.
    EXPECT_EQ(reflection.samplers[0].name, "Clamp");
    EXPECT_EQ(reflection.samplers[0].bindPoint, 0u);
    EXPECT_EQ(reflection.samplers[1].name, "Wrap");
    EXPECT_EQ(reflection.samplers[1].bindPoint, 2u);
}

TEST(ShaderReflector, UnusedResourcesAreListedOnlyWhenAskedFor)
{
    const CompiledShader shader = ShaderTest::Compile(SeveralResources, HlslStage::Pixel);
    HlslReflection all;
    std::string error;
    // The final true asks for unread resources too. That adds NeverRead to the two buffers and
    // Unused to the five textures of the default listing, giving 3 and 6.
    ASSERT_TRUE(ShaderReflector::Reflect(shader, &all, &error, true)) << error;
    EXPECT_EQ(all.constantBuffers.size(), 3u);
    EXPECT_EQ(all.textures.size(), 6u);
}

TEST(ShaderReflector, TypeNamesAreDirect3DNames)
{
    const char* source = R"(
cbuffer Types : register(b0)
{
    float F; float2 F2; float3 F3; float4 F4;
    int I; int2 I2; int3 I3; int4 I4;
    uint U; uint2 U2; uint3 U3; uint4 U4;
    float4x4 M44; float3x3 M33; float2x4 M24;
};
float4 main() : SV_Target
{
    return F + F2.x + F3.x + F4.x + I + I2.x + I3.x + I4.x + U + U2.x + U3.x + U4.x + M44[0].x + M33[0].x
         + M24[0].x;
}
)";
    const HlslReflection reflection = ShaderTest::Reflect(source, HlslStage::Pixel);
    ASSERT_EQ(reflection.constantBuffers.size(), 1u);
    // In the order of the declarations in the source. Only the scalar uint takes the name "dword";
    // its vectors keep uint2 to uint4. Matrix names put rows before columns, which the non-square
    // M24, last at index 14, confirms through its separate row and column counts.
    const std::vector<std::string> expected = {"float", "float2", "float3",   "float4",   "int",
                                               "int2",  "int3",   "int4",     "dword",    "uint2",
                                               "uint3", "uint4",  "float4x4", "float3x3", "float2x4"};
    const auto& variables = reflection.constantBuffers[0].variables;
    ASSERT_EQ(variables.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(variables[i].typeName, expected[i]) << variables[i].name;
    }
    EXPECT_EQ(variables[14].rows, 2u);
    EXPECT_EQ(variables[14].columns, 4u);
}

TEST(ShaderReflector, KindComesFromTheEntryPoint)
{
    struct Case
    {
        HlslStage stage;
        const char* source;
    };
    // Each source carries what its stage demands: geometry needs maxvertexcount and an output
    // stream, compute needs numthreads. The vertex and pixel cases differ in their output
    // semantics.
    const Case cases[] = {
        {HlslStage::Vertex, "float4 main(float3 p : POSITION) : SV_Position { return float4(p, 1); }"},
        {HlslStage::Pixel, "float4 main() : SV_Target { return 1; }"},
        {HlslStage::Geometry,
         "struct V { float4 p : SV_Position; };\n"
         "[maxvertexcount(1)] void main(point V i[1], inout PointStream<V> s) { s.Append(i[0]); }"},
        {HlslStage::Compute, "[numthreads(1, 1, 1)] void main() {}"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ShaderTest::Reflect(c.source, c.stage).kind, c.stage);
    }
}

TEST(ShaderReflector, UnreadableCodeIsRefused)
{
    CompiledShader garbage;
    // The first five words form a plausible SPIR-V header with the right magic number, so a check
    // of the magic alone would let this through. The next word claims an instruction of 0xFFFF
    // words where only two are left. The empty shader below covers the other extreme, with no
    // header at all.
    garbage.spirv = {0x07230203u, 0x00010000u, 0u, 100u, 0u, 0xFFFFFFFFu, 12u};
    HlslReflection reflection;
    std::string error;
    EXPECT_FALSE(ShaderReflector::Reflect(garbage, &reflection, &error));
    EXPECT_FALSE(error.empty());
    CompiledShader empty;
    EXPECT_FALSE(ShaderReflector::Reflect(empty, &reflection, &error));
}

// Damaged code is refused with the validator's reason before SPIRV-Cross, which trusts what it reads,
// would follow it: an id bound that would size its tables at gigabytes, and every fifth word of a real
// shader in turn replaced by an id the module does not have (types that resolve to nothing, broken
// instructions).
TEST(ShaderReflector, DamagedCodeIsRefusedBeforeItIsRead)
{
    const CompiledShader original = ShaderTest::Compile(SeveralResources, HlslStage::Pixel);
    ASSERT_GT(original.spirv.size(), 5u);
    HlslReflection reflection;
    std::string error;
    CompiledShader bound = original;
    // Word 3 of the SPIR-V header is the id bound: every id in the module must be below it.
    bound.spirv[3] = 0xFFFFFFFFu;
    EXPECT_FALSE(ShaderReflector::Reflect(bound, &reflection, &error));
    EXPECT_NE(error.find("not valid"), std::string::npos) << error;
    EXPECT_FALSE(GlslTranslator::Translate(bound).ok);

    std::size_t refused = 0;
    std::size_t tried = 0;
    // Starts at 5 to step over the header, so the damage falls on instructions.
    for (std::size_t i = 5; i < original.spirv.size(); i += 5, ++tried)
    {
        CompiledShader damaged = original;
        // The original bound is the smallest number that is not a permitted id, so any operand
        // that should be an id becomes unresolvable.
        damaged.spirv[i] = original.spirv[3];
        error.clear();
        const bool reflected = ShaderReflector::Reflect(damaged, &reflection, &error, true);
        // Success and an error message must exclude each other for every damaged word, whichever
        // way the result goes. The clear above keeps a message from the previous word out of this
        // comparison.
        EXPECT_EQ(reflected, error.empty()) << "word " << i << ": " << error;
        const GlslResult translated = GlslTranslator::Translate(damaged);
        EXPECT_EQ(translated.ok, translated.error.empty()) << "word " << i;
        refused += reflected ? 0 : 1;
    }
    // Not every change can be refused: a replaced word may be a literal or part of a name, and the
    // module then stays valid. More than half is the bar that shows validation is really at work.
    EXPECT_GT(refused, tried / 2);
}

}  // namespace
}  // namespace Kiv::GpuShader
