#pragma once
// What reflection tells about a compiled shader, in Direct3D terms: type names such as "float4",
// "float4x4", "int2", "dword" (32-bit unsigned scalar), "bool"; HLSL rows and columns; registers.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gpu/shader/HlslStage.h"
#include "platform/gpu/shader/SrvDimension.h"

namespace Kiv::GpuShader
{

// A constant-buffer variable or struct member, with the layout the compiler gave it.
struct ReflectedVariable
{
    std::string name;
    std::string typeName;       // the struct's name for a struct
    uint32_t rows = 1;          // HLSL rows: 4 for float4x4, 1 for vectors and scalars
    uint32_t columns = 1;       // HLSL columns: 3 for float3
    uint32_t elements = 0;      // array length, 0 when not an array (every dimension's together)
    uint32_t outerLength = 0;   // the outermost dimension's length ("a[2][3]": 2), 0 when not an array
    uint32_t offset = 0;        // compiler's byte offset within the enclosing buffer or struct
    uint32_t size = 0;          // compiler's byte size (whole array)
    uint32_t arrayStride = 0;   // bytes between elements of the outermost dimension
    uint32_t matrixStride = 0;  // bytes between matrix rows (row_major) or columns
    bool rowMajor = false;      // HLSL row_major (matrices only)
    bool isStruct = false;
    std::vector<ReflectedVariable> members;
    std::vector<uint8_t> defaultValue;  // from the source's initialiser, empty when none
};

struct ReflectedConstantBuffer
{
    std::string name;
    uint32_t bindPoint = 0;  // b#
    uint32_t size = 0;       // rounded up to 16 bytes, as the buffer must be allocated
    std::vector<ReflectedVariable> variables;
};

struct ReflectedTexture
{
    std::string name;
    uint32_t bindPoint = 0;  // t#
    uint32_t dimension = 0;  // 1, 2 or 3 for 1D/2D/3D textures, 0 for cubes, arrays and buffers
    SrvDimension viewDimension = SrvDimension::Unknown;
};

struct ReflectedSampler
{
    std::string name;
    uint32_t bindPoint = 0;  // s#
};

struct HlslReflection
{
    HlslStage kind = HlslStage::Pixel;
    uint32_t instructionCount = 0;                         // SPIR-V instructions
    std::vector<ReflectedConstantBuffer> constantBuffers;  // declaration order
    std::vector<ReflectedTexture> textures;                // ascending bind point
    std::vector<ReflectedSampler> samplers;                // ascending bind point
};

}  // namespace Kiv::GpuShader
