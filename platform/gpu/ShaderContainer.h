#pragma once
// Turns a compiled shader container (".cso": SPIR-V from the build-time HLSL compiler) into what the
// layer makes shaders from: GLSL 450 and the register table, through the shader toolchain.
#include <cstddef>
#include <string>

#include "platform/gpu/GpuTypes.h"
#include "platform/gpu/Shader.h"

namespace Kiv::Gpu
{

// False with a reason when the bytes are not a container, the stage has no GL counterpart here (hull,
// domain) or GLSL cannot be generated.
bool ShaderSourceFromContainer(const void* bytes, size_t size, ShaderStage* stage, ShaderSource* source,
                               std::string* error);

}  // namespace Kiv::Gpu
