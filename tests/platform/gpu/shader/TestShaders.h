#pragma once
// Helpers of the shader toolchain tests: compile HLSL text or files, find the source tree and fixtures.
#include <string>
#include <vector>

#include "platform/gpu/shader/CompiledShader.h"
#include "platform/gpu/shader/HlslCompiler.h"
#include "platform/gpu/shader/HlslReflection.h"

namespace Kiv::GpuShader::ShaderTest
{

std::string SourceDir();   // KIV_SOURCE_DIR
std::string FixtureDir();  // tests/platform/gpu/shader/fixtures
std::string ReadText(const std::string& path);

// Compiles text (named "<FixtureDir>/<name>" so includes resolve among the fixtures); adds a test
// failure with the diagnostics when it does not compile.
CompiledShader Compile(const std::string& source, HlslStage stage, const std::string& name = "inline.hlsl");
CompiledShader CompileFile(const std::string& path, HlslStage stage);

// Reflection of text; adds a test failure when it does not reflect.
HlslReflection Reflect(const std::string& source, HlslStage stage);

// The variable of a buffer by name, or a test failure and null.
const ReflectedConstantBuffer* FindBuffer(const HlslReflection& reflection, const std::string& name);

}  // namespace Kiv::GpuShader::ShaderTest
