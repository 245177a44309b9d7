// What a Direct3D 11 device cannot run (constant buffers over 4096 16-byte constants, temporary arrays over
// 4096 registers) is refused by the compile, naming the source, the member or array, the count and the
// limit, and again by every reader of a container made elsewhere.
#include "platform/gpu/shader/ShaderLimits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "TestShaders.h"
#include "platform/gpu/shader/GlslTranslator.h"
#include "platform/gpu/shader/HlslCompiler.h"
#include "platform/gpu/shader/ShaderReflector.h"

namespace Kiv::GpuShader
{
namespace
{

// A pixel shader that reads and writes what `declarations` declares through `body`, indexed by the
// pixel's position so that nothing folds away.
std::string PixelShader(const std::string& declarations, const std::string& body)
{
    return declarations + "\nfloat4 main(float4 p : SV_Position) : SV_Target\n{\n    int i = (int)p.x;\n" +
           "    int j = (int)p.y;\n" + body + "\n}\n";
}

TEST(ShaderLimits, CompilesBeyondTheDeviceAreRefusedNamingTheSourceTheMemberAndTheLimit)
{
    struct Case
    {
        const char* what;
        std::string source;
        const char* expected;  // the message after "<source>(1,1): error X3000: "
    };
    const Case cases[] = {
        {"static array", PixelShader("static float a[2147483647];", "a[i] = p.y; return a[j];"),
         "array a: the shader's temporary arrays take 2147483647 registers; a shader holds at most 4096"},
        {"local array of 2^32 elements, past 32 bits",
         PixelShader("", "float a[65536][65536]; a[i][j] = 1; return a[j][i];"),
         "array a: the shader's temporary arrays take 4294967296 registers; a shader holds at most 4096"},
        {"local array past 64 bits",
         PixelShader("", "float a[0x7fffffff][0x7fffffff][0x7fffffff]; a[i][j][0] = 1; return a[j][i][0];"),
         "array a: the shader's temporary arrays take more than 18446744073709551614 registers; a shader "
         "holds at most 4096"},
        {"local array of 200,000 floats", PixelShader("", "float a[200000]; a[i] = 1; return a[j];"),
         "array a: the shader's temporary arrays take 200000 registers; a shader holds at most 4096"},
        // Each float4x4 element takes four registers, and the arrays of a shader count together: the one
        // that passes the limit is named.
        {"arrays together",
         PixelShader("", "float a[3000]; float4x4 b[300]; a[i] = 1; b[j][0] = 2; return a[j] + b[i][1];"),
         "array b: the shader's temporary arrays take 4200 registers; a shader holds at most 4096"},
        {"local matrices", PixelShader("", "float4x4 m[1025]; m[i][0] = 1; return m[j][1];"),
         "array m: the shader's temporary arrays take 4100 registers; a shader holds at most 4096"},
        {"cbuffer of 2^31 - 1 constants",
         PixelShader("cbuffer B : register(b0) { float4 a[0x7fffffff]; }", "return a[i];"),
         "cbuffer B member a: the buffer takes 2147483647 16-byte constants; a constant buffer holds at most "
         "4096"},
        {"cbuffer of 70,000 constants",
         PixelShader("cbuffer B : register(b0) { float4 a[70000]; }", "return a[i];"),
         "cbuffer B member a: the buffer takes 70000 16-byte constants; a constant buffer holds at most "
         "4096"},
        {"a member after a full buffer",
         PixelShader("cbuffer B : register(b0) { float4 a[4096]; float b; }", "return a[i] + b;"),
         "cbuffer B member b: the buffer takes 4097 16-byte constants; a constant buffer holds at most 4096"},
        {"cbuffer matrices", PixelShader("cbuffer B : register(b0) { float4x4 m[1025]; }", "return m[i][0];"),
         "cbuffer B member m: the buffer takes 4100 16-byte constants; a constant buffer holds at most 4096"},
        // A row_major float4x2 stores four rows, one constant each.
        {"cbuffer of row-major matrices",
         PixelShader("cbuffer B : register(b0) { row_major float4x2 m[2048]; }", "return m[i][0].xyxy;"),
         "cbuffer B member m: the buffer takes 8192 16-byte constants; a constant buffer holds at most 4096"},
    };
    for (const Case& c : cases)
    {
        const std::string path = "/virtual/Limits_PS.hlsl";
        const HlslCompileResult result = HlslCompiler::Compile(c.source, path, HlslStage::Pixel);
        EXPECT_FALSE(result.ok) << c.what;
        EXPECT_TRUE(result.shader.spirv.empty()) << c.what;
        EXPECT_NE(result.diagnostics.find(path + "(1,1): error X3000: " + c.expected + "\n"),
                  std::string::npos)
            << c.what << ": " << result.diagnostics;
    }
}

TEST(ShaderLimits, ShadersAtTheLimitsAndOrdinaryArraysCompile)
{
    const std::string sources[] = {
        PixelShader("cbuffer B : register(b0) { float4 a[4096]; }", "return a[i];"),
        PixelShader("cbuffer B : register(b0) { float a[4096]; }", "return a[i];"),
        PixelShader("cbuffer B : register(b0) { float4x4 m[1024]; }", "return m[i][0];"),
        // A column_major float4x2 stores two columns, one constant each.
        PixelShader("cbuffer B : register(b0) { float4x2 m[2048]; }", "return m[i][0].xyxy;"),
        PixelShader("static float4 a[4096];", "a[j] = 2; return a[i];"),
        PixelShader("", "float4x4 m[1024]; m[i][0] = 1; return m[j][1];"),
        PixelShader("", "float a[2048]; float b[2048]; a[i] = 1; b[j] = 2; return a[j] + b[i];"),
        PixelShader("static const float w[9] = {1, 2, 3, 4, 5, 4, 3, 2, 1};",
                    "float s[4] = {1, 2, 3, 4}; return w[i] * s[j];"),
    };
    for (const std::string& source : sources)
    {
        const HlslCompileResult result =
            HlslCompiler::Compile(source, "/virtual/AtLimit_PS.hlsl", HlslStage::Pixel);
        EXPECT_TRUE(result.ok) << source << result.diagnostics;
        EXPECT_EQ(ShaderLimits::Check(result.shader.spirv), std::nullopt) << source;
    }
}

// The code with the one integer constant of value `from` given the value `to`: a container as the build
// would not make it.
CompiledShader WithConstant(CompiledShader shader, uint32_t from, uint32_t to)
{
    constexpr uint32_t OpConstant = 43;
    int replaced = 0;
    std::vector<uint32_t>& words = shader.spirv;
    for (size_t pos = 5; pos < words.size() && (words[pos] >> 16) != 0; pos += words[pos] >> 16)
    {
        if ((words[pos] & 0xFFFF) == OpConstant && (words[pos] >> 16) == 4 && words[pos + 3] == from)
        {
            words[pos + 3] = to;
            ++replaced;
        }
    }
    EXPECT_EQ(replaced, 1) << "the source's constant " << from;
    return shader;
}

TEST(ShaderLimits, ContainersBeyondTheDeviceAreRefusedByEveryReader)
{
    struct Case
    {
        const char* source;
        uint32_t length;
        const char* expected;
    };
    // Sizes the compile takes, turned into sizes it refuses.
    const Case cases[] = {
        {"cbuffer B : register(b0) { float4 a[4093]; }\n"
         "float4 main(float4 p : SV_Position) : SV_Target { return a[(int)p.x]; }",
         70000,
         "cbuffer B member a: the buffer takes 70000 16-byte constants; a constant buffer holds at most "
         "4096"},
        {"cbuffer B : register(b0) { float4 a[4093]; }\n"
         "float4 main(float4 p : SV_Position) : SV_Target { return a[(int)p.x]; }",
         0xFFFFFFFF,
         "cbuffer B member a: the buffer takes 4294967295 16-byte constants; a constant buffer holds at most "
         "4096"},
        {"float4 main(float4 p : SV_Position) : SV_Target\n"
         "{ float a[4093]; a[(int)p.x] = 1; return a[(int)p.y]; }",
         200000, "array a: the shader's temporary arrays take 200000 registers; a shader holds at most 4096"},
    };
    for (const Case& c : cases)
    {
        const CompiledShader compiled = ShaderTest::Compile(c.source, HlslStage::Pixel);
        ASSERT_FALSE(compiled.spirv.empty()) << c.source;
        const CompiledShader beyond = WithConstant(compiled, 4093, c.length);

        EXPECT_EQ(ShaderLimits::Check(beyond.spirv), std::optional<std::string>(c.expected)) << c.source;
        HlslReflection reflection;
        std::string error;
        EXPECT_FALSE(ShaderReflector::Reflect(beyond, &reflection, &error, true)) << c.source;
        EXPECT_EQ(error, c.expected);
        const GlslResult glsl = GlslTranslator::Translate(beyond);
        EXPECT_FALSE(glsl.ok) << c.source;
        EXPECT_EQ(glsl.error, c.expected);
        // The reader refuses what is beyond, not the container's form: the shader as compiled still reads.
        EXPECT_TRUE(ShaderReflector::Reflect(compiled, &reflection, &error, true)) << error;
    }
}

}  // namespace
}  // namespace Kiv::GpuShader
