#pragma once
// Small readings of SPIR-V types shared by reflection and GLSL generation.
#include <spirv_cross/spirv_cross_c.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gpu/shader/HlslStage.h"
#include "platform/gpu/shader/SrvDimension.h"

namespace Kiv::GpuShader
{

// Texture view kind of a (separate or storage) image type.
SrvDimension ImageViewDimension(spvc_type image);

// 1, 2, 3 for 1D/2D/3D textures that are not arrays, else 0.
uint32_t ImageDimensionCode(SrvDimension dimension);

// Direct3D name of a numeric type: "float", "float3", "float4x4", "int2", "dword", "uint3", "bool".
std::string D3DTypeName(spvc_basetype base, uint32_t rows, uint32_t columns);

// Stage of the module's entry point; false for execution models HLSL shader model 5 has no name for.
bool StageFromExecutionModel(SpvExecutionModel model, HlslStage* stage);

// Instructions in the module, header excluded.
uint32_t CountInstructions(const std::vector<uint32_t>& spirv);

}  // namespace Kiv::GpuShader
