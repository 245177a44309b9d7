#pragma once
// HLSL (shader model 5 style, entry point "main") to SPIR-V through glslang's C++ front end.
// Registers keep their numbers as SPIR-V bindings (b#, t#, s#, u#), semantics are kept as decorations,
// and the cbuffer initial values the front end drops are read from the preprocessed source.
//
// Diagnostics come in the form "file(line,col): error X3000: message", one per line, naming the file
// the message belongs to (an included file for errors inside it).
//
// Any thread may compile; compiles run one at a time in the process.
#include <string>
#include <string_view>
#include <vector>

#include "platform/gpu/shader/CompiledShader.h"
#include "platform/gpu/shader/HlslStage.h"
#include "platform/gpu/shader/ShaderIncludeHandler.h"

namespace Kiv::GpuShader
{

struct HlslCompileResult
{
    bool ok = false;
    CompiledShader shader;
    std::string diagnostics;  // errors and warnings, rewritten as above
    std::vector<std::string> includedFiles;
};

class HlslCompiler
{
public:
    // sourcePath names the source in diagnostics and is the folder includes resolve from; the text
    // itself is given, so it need not exist on disk unless the source includes files.
    // Only the pixel, vertex, geometry and compute stages are supported.
    // With an include handler, every #include is opened through it instead; a file it opens is named
    // in diagnostics by its includer's folder joined with the name the source writes.
    static HlslCompileResult Compile(std::string_view source, const std::string& sourcePath, HlslStage stage,
                                     ShaderIncludeHandler* includeHandler = nullptr);

    // glslang's "ERROR: file:12: msg" lines rewritten as "file(12,1): error X3000: msg"; lines that name
    // no position are given the source path; summary lines are dropped.
    static std::string RewriteDiagnostics(std::string_view log, const std::string& sourcePath);
};

}  // namespace Kiv::GpuShader
