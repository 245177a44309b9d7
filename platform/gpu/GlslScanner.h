#pragma once
// Reads the resource declarations of a GLSL 450 shader into a ShaderReflection, on the CPU, so that
// creation answers (input-layout matching, slot ranges) are known at once on any thread.
//
// Conventions for GLSL given to the layer directly:
//   layout(std140, binding = N) uniform Name { ... };        constant buffer bN
//   layout(binding = N) uniform sampler2D name_sM;          texture tN sampled with sampler sM
//   layout(binding = N) uniform sampler2D name;             texture tN with the default sampler state
//   layout(binding = N, rgba32f) uniform image2D name;      unordered-access view uN
//   layout(location = L) in vec3 TEXCOORD1;                 vertex input, semantic "TEXCOORD" index 1
#include <string>
#include <string_view>

#include "platform/gpu/GpuTypes.h"
#include "platform/gpu/ShaderReflection.h"

namespace Kiv::Gpu
{

bool ScanGlsl(ShaderStage stage, std::string_view source, ShaderReflection* out, std::string* error);

}  // namespace Kiv::Gpu
