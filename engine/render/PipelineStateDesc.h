#pragma once
#include <cstdint>
#include <string>

// What a material is set up from (GraphicsEngine::CreateMaterialPipeline): its shaders by name, the
// domain that picks the vertex layout, and the state selectors of CompiledPipelineDesc by number.
struct PipelineStateDesc
{
    // Bits of `flags` while a description is set up; a material keeps its render flags in the same field.
    static constexpr std::uint32_t ParticleLayoutFlag = 0x100;
    static constexpr std::uint32_t GeometryShaderFlag = 0x200;

    std::string name;
    std::string vertexShader;
    std::string pixelShader;
    std::string geometryShader;
    // 0: the layout by ParticleLayoutFlag; 1: the mesh layout, always opaque; 2: the particle layout,
    // depth tested without writes. Other values cannot be set up.
    std::uint8_t domain = 0;
    std::int32_t topology = 4;  // Direct3D primitive topology (4 triangle list)
    std::uint8_t blend = 0;     // BlendMode
    std::uint8_t rasterizerState = 1;
    std::int32_t depthStencilMode = 3;
    std::uint32_t flags = 0;
};
