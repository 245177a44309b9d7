#include "platform/gpu/shader/CbufferDefaultParser.h"

#include <gtest/gtest.h>

#include <cstring>

namespace Kiv::GpuShader
{
namespace
{

std::vector<uint8_t> Floats(std::initializer_list<float> values)
{
    std::vector<uint8_t> bytes(values.size() * 4);
    std::memcpy(bytes.data(), values.begin(), bytes.size());
    return bytes;
}

std::vector<uint8_t> Words(std::initializer_list<int32_t> values)
{
    std::vector<uint8_t> bytes(values.size() * 4);
    std::memcpy(bytes.data(), values.begin(), bytes.size());
    return bytes;
}

TEST(CbufferDefaultParser, ReadsTheInitialValuesOfEveryForm)
{
    struct Case
    {
        const char* declaration;
        const char* variable;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"float Roughness = 0.5;", "Roughness", Floats({0.5f})},
        {"float Scale = 2;", "Scale", Floats({2.0f})},
        {"float Small = 1e-3f;", "Small", Floats({1e-3f})},
        {"float Negative = -1.5;", "Negative", Floats({-1.5f})},
        {"float4 Tint = {1, 0.5, 0.25, 1};", "Tint", Floats({1, 0.5f, 0.25f, 1})},
        {"float3 Axis = float3(0, -1, 0);", "Axis", Floats({0, -1, 0})},
        {"float3 Splat = 0.25;", "Splat", Floats({0.25f, 0.25f, 0.25f})},
        {"float2x2 Rotation = {1, 0, 0, 1};", "Rotation", Floats({1, 0, 0, 1})},
        {"int Count = -3;", "Count", Words({-3})},
        {"int2 Pair = int2(-1, 2);", "Pair", Words({-1, 2})},
        {"uint Flags = 0x10u;", "Flags", Words({16})},
        {"int Highest = 2147483647;", "Highest", Words({2147483647})},
        {"int Lowest = -2147483648;", "Lowest", Words({-2147483647 - 1})},
        {"uint All = 0xFFFFFFFF;", "All", Words({-1})},
        {"uint Wrapped = -1;", "Wrapped", Words({-1})},
        {"dword Mask = 7;", "Mask", Words({7})},
        {"bool Enabled = true;", "Enabled", Words({1})},
        {"row_major float2x2 M = {1, 2, 3, 4};", "M", Floats({1, 2, 3, 4})},
        {"float A = 1, B = 2;", "B", Floats({2})},
        {"float NoPack : packoffset(c0) = 3;", "NoPack", Floats({3})},
    };
    for (const Case& c : cases)
    {
        const std::string text = std::string("cbuffer MaterialBuffer : register(b3)\n{\n    ") +
                                 c.declaration + "\n    float4 Plain;\n};\n";
        std::vector<CbufferDefault> defaults;
        std::string error;
        ASSERT_TRUE(CbufferDefaultParser::Parse(text, &defaults, &error)) << c.declaration << ": " << error;
        const CbufferDefault* found = nullptr;
        for (const CbufferDefault& value : defaults)
        {
            EXPECT_EQ(value.cbuffer, "MaterialBuffer");
            EXPECT_NE(value.variable, "Plain");
            if (value.variable == c.variable)
            {
                found = &value;
            }
        }
        ASSERT_NE(found, nullptr) << c.declaration;
        EXPECT_EQ(found->bytes, c.bytes) << c.declaration;
    }
}

TEST(CbufferDefaultParser, KeepsBuffersApartAndIgnoresCodeOutsideThem)
{
    const char* text = R"(
#line 1 "a.hlsl"
static const float Outside = 4;
struct S { float4 x; };
cbuffer A : register(b0) { float X = 1; S Nested; float Y; };
float4 f() { float local = 3; return local; }
cbuffer B { float X = 2; }
)";
    std::vector<CbufferDefault> defaults;
    std::string error;
    ASSERT_TRUE(CbufferDefaultParser::Parse(text, &defaults, &error)) << error;
    ASSERT_EQ(defaults.size(), 2u);
    EXPECT_EQ(defaults[0].cbuffer, "A");
    EXPECT_EQ(defaults[0].bytes, Floats({1}));
    EXPECT_EQ(defaults[1].cbuffer, "B");
    EXPECT_EQ(defaults[1].bytes, Floats({2}));
}

TEST(CbufferDefaultParser, RefusesValuesItCannotRepresentNamingTheMember)
{
    const char* cases[] = {
        "float Third = 1.0 / 3.0;",
        "float FromName = SomeConstant;",
        "float3 TooFew = {1, 2};",
        "float2 TooMany = float2(1, 2, 3);",
        "MyStruct S = {1};",
        // Integers beyond what the member's type holds.
        "int Big = 2147483648;",
        "int Small = -2147483649;",
        "uint Huge = 4294967296;",
        "uint Negative = -2147483649;",
        "int2 Hex = {0xFFFFFFFFFFFFFFFF, 1};",
        "uint Exponent = 1e300;",
    };
    for (const char* declaration : cases)
    {
        const std::string text = std::string("cbuffer MaterialBuffer { ") + declaration + " };";
        std::vector<CbufferDefault> defaults;
        std::string error;
        EXPECT_FALSE(CbufferDefaultParser::Parse(text, &defaults, &error)) << declaration;
        EXPECT_NE(error.find("cbuffer MaterialBuffer member"), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace Kiv::GpuShader
