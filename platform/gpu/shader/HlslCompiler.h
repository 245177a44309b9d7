#pragma once
// HLSL (shader model 5 style, entry point "main") to SPIR-V through glslang's C++ front end. Registers keep
// their numbers as SPIR-V bindings (b#, t#, s#, u#; a number the front end cannot hold in 16 bits is refused,
// RegisterNumberCheck.h), a resource declared without one gets the register Direct3D's compiler gives it
// (ImplicitRegisters.h), semantics are kept as decorations, and the cbuffer initial values the front end
// drops are read from the preprocessed source.
//
// The front end crashes on some malformed sources, so it runs in a worker program of its own
// (kiv_shader_worker, beside the game; programs elsewhere in the build find the build's copy), started once
// and kept for later compiles: a worker that crashes, ends or passes a limit is a failed compile whose
// message names the source and what happened, and the caller goes on as after any failed compile. Includes
// are still opened in this process.
//
// Diagnostics come in the form "file(line,col): error X3000: message", one per line, naming the file
// the message belongs to (an included file for errors inside it). Code beyond what a Direct3D 11 device
// runs (ShaderLimits.h) is a failed compile naming the source, the buffer and member, the array, the table
// or the resource, and the limit.
//
// Any thread may compile; compiles run one at a time in the process.
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gpu/shader/CompiledShader.h"
#include "platform/gpu/shader/ConstantTable.h"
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
    std::vector<ConstantTable> tables;  // the source's static const tables, to name them in a refusal
};

// What one compile may take before its worker is stopped. The project's largest shaders compile in well
// under a second, also in the sanitizer build.
struct HlslCompileLimits
{
    std::chrono::milliseconds time{20000};
    // The worker's resident memory; 0 for no limit.
    size_t memoryBytes = size_t{2048} << 20;
};

class HlslCompiler
{
public:
    // The largest source file a caller reads to compile, as large as an include may be (the project's
    // sources are a few kilobytes). A larger one, or anything but a regular file, is refused unread.
    static constexpr size_t MaxSourceBytes = ShaderIncludeHandler::MaxFileBytes;

    // sourcePath names the source in diagnostics and is the folder includes resolve from; the text
    // itself is given, so it need not exist on disk unless the source includes files.
    // Only the pixel, vertex, geometry and compute stages are supported.
    // With an include handler, every #include is opened through it instead; a file it opens is named
    // in diagnostics by its includer's folder joined with the name the source writes.
    static HlslCompileResult Compile(std::string_view source, const std::string& sourcePath, HlslStage stage,
                                     ShaderIncludeHandler* includeHandler = nullptr);

    // The limits of the compiles that start from now on; returns the limits before.
    static HlslCompileLimits SetLimits(const HlslCompileLimits& limits);
};

}  // namespace Kiv::GpuShader
