#pragma once
// Reflects a compiled shader with SPIRV-Cross into Direct3D terms (see HlslReflection.h).
#include <string>

#include "platform/gpu/shader/CompiledShader.h"
#include "platform/gpu/shader/HlslReflection.h"

namespace Kiv::GpuShader
{

class ShaderReflector
{
public:
    // False, with a reason in error, when the SPIR-V cannot be read or has no usable entry point.
    // Like the platform's reflection, only the resources the shader reads are listed, unless
    // includeUnused asks for every declared one (the build-time layout checks do).
    static bool Reflect(const CompiledShader& shader, HlslReflection* out, std::string* error,
                        bool includeUnused = false);
};

}  // namespace Kiv::GpuShader
