#pragma once
// Layout rules for constant buffers shared by the CPU and the GPU.
//
// The GPU side reads cbuffers as std140 uniform blocks, so the compiler's (HLSL) offsets must be exactly
// std140's. The CPU side writes material parameters at the tight offsets reflection reports (each leaf
// where the previous one ended, no 16-byte register alignment, array lengths ignored, "__" names
// skipped), so for buffers written that way those offsets must equal the compiler's as well.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/gpu/shader/HlslReflection.h"

namespace Kiv::GpuShader
{

struct TightVariable
{
    std::string name;      // "var" or "var.member"
    std::string typeName;  // "float4"
    uint32_t size = 0;     // rows x columns x 4
    uint32_t offset = 0;   // tight offset
    uint32_t compilerOffset = 0;
    const std::vector<uint8_t>* defaultValue = nullptr;  // top-level variables only, may be empty
};

class CbufferLayout
{
public:
    // The flattened variable list reflection reports for a buffer.
    static std::vector<TightVariable> FlattenTight(const ReflectedConstantBuffer& buffer);

    // Null when the buffer's layout is std140 and Direct3D's packing would place every member at the same
    // offset (so the engine's byte layouts and the GPU agree); else "cbuffer X member Y: ..." naming the
    // first member that breaks it.
    static std::optional<std::string> CheckStd140(const ReflectedConstantBuffer& buffer);

    // Null when every tight offset equals the compiler's. Buffers with arrays are filled from the engine's
    // own structures, never through tight offsets, and are not checked, except a "MaterialBuffer", which
    // is always filled through reflection and so may hold no array.
    static std::optional<std::string> CheckTightOffsets(const ReflectedConstantBuffer& buffer);
};

}  // namespace Kiv::GpuShader
