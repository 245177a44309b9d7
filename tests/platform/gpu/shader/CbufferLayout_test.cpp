#include "platform/gpu/shader/CbufferLayout.h"

#include <gtest/gtest.h>

#include "TestShaders.h"
#include "platform/gpu/shader/ShaderReflector.h"

namespace Kiv::GpuShader
{
namespace
{

// A pixel shader reading every member of one cbuffer "Layout" with the given body.
ReflectedConstantBuffer BufferOf(const std::string& body, const std::string& name = "Layout",
                                 const std::string& reads = "")
{
    const std::string source =
        "struct Inner { float3 X; };\nstruct Block { float4 A; float B; };\n"
        "cbuffer " +
        name + " : register(b3)\n{\n" + body + "\n};\nfloat4 main() : SV_Target { return 0" + reads + "; }\n";
    HlslReflection reflection;
    std::string error;
    EXPECT_TRUE(
        ShaderReflector::Reflect(ShaderTest::Compile(source, HlslStage::Pixel), &reflection, &error, true))
        << error;
    EXPECT_EQ(reflection.constantBuffers.size(), 1u) << body;
    return reflection.constantBuffers.empty() ? ReflectedConstantBuffer{} : reflection.constantBuffers[0];
}

TEST(CbufferLayout, TightOffsetsAsReflectionReportsThem)
{
    struct Case
    {
        const char* body;
        std::vector<uint32_t> offsets;
    };
    const Case cases[] = {
        {"float3 A; float B; float4 C;", {0, 12, 16}},
        {"float A; float4 B;", {0, 4}},
        {"float4 A[4]; float B;", {0, 16}},  // array lengths are ignored
        {"float __Pad; float A; float2 B;", {0, 4}},
    };
    for (const Case& c : cases)
    {
        const std::vector<TightVariable> flat = CbufferLayout::FlattenTight(BufferOf(c.body));
        ASSERT_EQ(flat.size(), c.offsets.size()) << c.body;
        for (size_t i = 0; i < flat.size(); ++i)
        {
            EXPECT_EQ(flat[i].offset, c.offsets[i]) << c.body << " " << flat[i].name;
        }
    }
}

TEST(CbufferLayout, Std140BreaksAreNamedWithBufferAndMember)
{
    struct Case
    {
        const char* body;
        const char* member;  // null: std140 holds
    };
    const Case cases[] = {
        {"float4 A; float3 B; float C; float2 D; float2 E; row_major float4x4 M; int4 I;", nullptr},
        {"float A; float2 B;", "member B"},    // HLSL packs the float2 at 4
        {"float A; float3 B;", "member B"},    // float3 at 4
        {"float A[2]; float B;", "member B"},  // B in the tail of the last element
        {"Inner S; float Y;", "member Y"},     // Y in the tail of the struct
        {"int A; int3 B;", "member B"},        // int3 at 4
        {"float3x3 M; float F;", "member F"},  // F in the tail of the last matrix vector
        {"Block Blocks[2]; float4 Next;", nullptr},
        {"float4 A; Block S; float Tail;", "member Tail"},  // Tail at 36 after a 20-byte struct
        // An array of arrays is its elements one after another, each on a register of its own.
        {"float4 Grid[64][64];", nullptr},
        {"float Grid[2][3]; float4 Next;", nullptr},
        {"Block Grid[2][3]; float4 Next;", nullptr},
        {"row_major float4x4 Grid[2][2]; float4 Next;", nullptr},
        {"float2 Cube[2][2][2]; float4 Next;", nullptr},
        {"float Grid[2][3]; float Tail;", "member Tail"},  // Tail in the tail of the last element
    };
    for (const Case& c : cases)
    {
        const auto problem = CbufferLayout::CheckStd140(BufferOf(c.body));
        if (c.member == nullptr)
        {
            EXPECT_FALSE(problem) << c.body << ": " << problem.value_or("");
        }
        else
        {
            ASSERT_TRUE(problem) << c.body;
            EXPECT_NE(problem->find("cbuffer Layout"), std::string::npos) << *problem;
            EXPECT_NE(problem->find(c.member), std::string::npos) << *problem;
        }
    }
}

// Reflection gives an array of arrays all its elements, and the outermost stride spanning an inner array,
// as the compiler laid it out.
TEST(CbufferLayout, ArraysOfArraysAreReflectedWhole)
{
    struct Case
    {
        const char* body;
        uint32_t elements;
        uint32_t outerLength;
        uint32_t arrayStride;
        uint32_t nextOffset;  // of the member after the array
    };
    const Case cases[] = {
        {"float4 Grid[4][3]; float4 Next;", 12, 4, 48, 192},
        {"float Grid[3][4]; float4 Next;", 12, 3, 64, 192},
        {"float2 Cube[2][3][4]; float4 Next;", 24, 2, 192, 384},
        {"float4 Line[5]; float4 Next;", 5, 5, 16, 80},
    };
    for (const Case& c : cases)
    {
        const ReflectedConstantBuffer buffer = BufferOf(c.body);
        ASSERT_EQ(buffer.variables.size(), 2u) << c.body;
        EXPECT_EQ(buffer.variables[0].elements, c.elements) << c.body;
        EXPECT_EQ(buffer.variables[0].outerLength, c.outerLength) << c.body;
        EXPECT_EQ(buffer.variables[0].arrayStride, c.arrayStride) << c.body;
        EXPECT_EQ(buffer.variables[1].offset, c.nextOffset) << c.body;
        EXPECT_EQ(CbufferLayout::CheckStd140(buffer), std::nullopt) << c.body;
    }
}

TEST(CbufferLayout, TightOffsetsMustMatchTheCompilers)
{
    struct Case
    {
        const char* name;
        const char* body;
        const char* member;  // null: accepted
    };
    const Case cases[] = {
        {"MaterialBuffer", "float4 Tint; float Roughness; float Metal; float2 Uv;", nullptr},
        {"MaterialBuffer", "float Roughness; float4 Tint;", "member Tint"},
        {"MaterialBuffer", "float3 A; float Pad0; float3 B;", nullptr},
        {"MaterialBuffer", "float3 A; float __Pad; float3 B;", "member B"},  // "__" does not advance
        {"MaterialBuffer", "float4 Values[2];", "arrays"},
        {"FrameBuffer", "float4 Trail[16]; uint Width;", nullptr},  // filled from the engine's own struct
        {"ObjectBuffer", "float A; float4 B;", "member B"},
    };
    for (const Case& c : cases)
    {
        const auto problem = CbufferLayout::CheckTightOffsets(BufferOf(c.body, c.name));
        if (c.member == nullptr)
        {
            EXPECT_FALSE(problem) << c.body << ": " << problem.value_or("");
        }
        else
        {
            ASSERT_TRUE(problem) << c.body;
            EXPECT_NE(problem->find(std::string("cbuffer ") + c.name), std::string::npos) << *problem;
            EXPECT_NE(problem->find(c.member), std::string::npos) << *problem;
        }
    }
}

}  // namespace
}  // namespace Kiv::GpuShader
