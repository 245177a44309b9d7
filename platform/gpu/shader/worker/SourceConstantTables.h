#pragma once
// The static const tables a parsed source declares, by name and a digest of their values: the code keeps
// them as unnamed constants, and the limit check names a table it refuses by them (ConstantTable.h).
#ifndef ENABLE_HLSL
#define ENABLE_HLSL
#endif
#include <glslang/Public/ShaderLang.h>

#include <vector>

#include "platform/gpu/shader/ConstantTable.h"

namespace Kiv::GpuShader
{

class SourceConstantTables
{
public:
    // The global constants holding an array, in the order the front end lists them.
    static std::vector<ConstantTable> Read(const glslang::TProgram& program, EShLanguage language);
};

}  // namespace Kiv::GpuShader
