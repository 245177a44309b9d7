#pragma once
// The HLSL front end's messages in the form the engine parses.
#include <string>
#include <string_view>

namespace Kiv::GpuShader
{

class HlslDiagnostics
{
public:
    // glslang's "ERROR: file:12: msg" lines rewritten as "file(12,1): error X3000: msg"; lines that name
    // no position are given the source path; summary lines are dropped.
    static std::string Rewrite(std::string_view log, const std::string& sourcePath);
};

}  // namespace Kiv::GpuShader
