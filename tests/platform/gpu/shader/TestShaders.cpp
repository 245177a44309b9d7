/*
 * Turns HLSL source into compiled shaders and reflection data for tests. Compile takes the text
 * directly, CompileFile loads it through ReadText first, and Reflect builds on Compile with its
 * default name. Trouble is recorded as a non-fatal test failure, so a result still comes back and
 * the calling test runs on with whatever it holds.
 */
#include "TestShaders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/gpu/shader/ShaderReflector.h"

namespace Kiv::GpuShader::ShaderTest
{

std::string SourceDir()
{
    const char* dir = std::getenv("KIV_SOURCE_DIR");
    // Without the variable, paths are relative, so the tests must then run from the source root.
    return dir ? dir : ".";
}

std::string FixtureDir()
{
    return SourceDir() + "/tests/platform/gpu/shader/fixtures";
}

std::string ReadText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    EXPECT_TRUE(file.good()) << path;
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

CompiledShader Compile(const std::string& source, HlslStage stage, const std::string& name)
{
    HlslCompileResult result = HlslCompiler::Compile(source, FixtureDir() + "/" + name, stage);
    EXPECT_TRUE(result.ok) << result.diagnostics;
    return result.shader;
}

CompiledShader CompileFile(const std::string& path, HlslStage stage)
{
    HlslCompileResult result = HlslCompiler::Compile(ReadText(path), path, stage);
    EXPECT_TRUE(result.ok) << result.diagnostics;
    return result.shader;
}

HlslReflection Reflect(const std::string& source, HlslStage stage)
{
    HlslReflection reflection;
    std::string error;
    EXPECT_TRUE(ShaderReflector::Reflect(Compile(source, stage), &reflection, &error)) << error;
    return reflection;
}

const ReflectedConstantBuffer* FindBuffer(const HlslReflection& reflection, const std::string& name)
{
    for (const ReflectedConstantBuffer& buffer : reflection.constantBuffers)
    {
        if (buffer.name == name)
        {
            // Points into the caller's reflection, which must outlive the result and keep its
            // buffer list unchanged.
            return &buffer;
        }
    }
    ADD_FAILURE() << "no cbuffer " << name;
    return nullptr;
}

}  // namespace Kiv::GpuShader::ShaderTest
