#pragma once
// HLSL (shader model 5 style, entry point "main") to SPIR-V through glslang's C++ front end, as the
// worker program runs it: registers keep their numbers as SPIR-V bindings (b#, t#, s#, u#), resources
// declared without one are marked for the library to give them one (ImplicitRegisterMarks.h), semantics are
// kept as decorations, and the cbuffer initial values the front end drops are read from the preprocessed
// source. Diagnostics come in the engine's "file(line,col): error X3000: message" form, naming the file
// each message belongs to (an included file for errors inside it).
//
// glslang crashes on some malformed sources: only the worker process runs this.
#ifndef ENABLE_HLSL
#define ENABLE_HLSL
#endif
#include <glslang/Public/ShaderLang.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/gpu/shader/CompiledShader.h"
#include "platform/gpu/shader/ConstantTable.h"
#include "platform/gpu/shader/HlslStage.h"

namespace Kiv::GpuShader
{

struct FrontEndResult
{
    bool ok = false;
    CompiledShader shader;
    std::string diagnostics;
    std::vector<ConstantTable> tables;  // the source's static const tables holding an array
};

class HlslFrontEnd
{
public:
    // Builds glslang's process-wide tables; once, before the first compile.
    static void Initialize();

    // sourcePath names the source in diagnostics and is the includer name of its includes. The source is
    // read twice, first preprocessed alone (for the cbuffer initial values), then parsed: each pass opens
    // its includes through its own includer. Only the pixel, vertex, geometry and compute stages compile.
    static FrontEndResult Compile(std::string_view source, const std::string& sourcePath, HlslStage stage,
                                  glslang::TShader::Includer& preprocessIncludes,
                                  glslang::TShader::Includer& parseIncludes);
};

}  // namespace Kiv::GpuShader
