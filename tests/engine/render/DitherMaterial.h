#pragma once
#include <cstdint>
#include <cstring>

#include "engine/render/Material.h"

// Shaders for materials that carry a "ShouldDither" parameter in their "MaterialBuffer", and the reading of
// that parameter back from a material's block.
namespace DitherMaterial
{
inline constexpr const char* PixelShader = R"(
cbuffer MaterialBuffer : register(b3)
{
    float4 Tint = {1, 1, 1, 1};
    uint ShouldDither = 0;
    uint BlendMode = 0;
    float2 Pad;
};
float4 main(float4 p : SV_Position) : SV_Target { return Tint * ShouldDither + float4(Pad, BlendMode, 0); }
)";

inline constexpr const char* VertexShader = R"(
float4 main(float3 p : POSITION) : SV_Position { return float4(p, 1); }
)";

// The parameter's value; 99 when the material has no such parameter.
inline std::uint32_t ShouldDither(const Material& material)
{
    const MaterialParameter* parameter = material.FindParameter("ShouldDither");
    std::uint32_t value = 99;
    if (parameter != nullptr)
    {
        std::memcpy(&value, material.materialBuffer.data() + parameter->offset, sizeof(value));
    }
    return value;
}
}  // namespace DitherMaterial
