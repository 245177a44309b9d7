#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/gpu/Shader.h"
#include "platform/gpu/States.h"

// Prebuilt GPU objects bound together by GraphicsCommandList::SetPipelineState. Any part may be empty:
// an empty shader or state unbinds that stage or restores the default state.
struct PipelineState
{
    std::string name;
    std::shared_ptr<Kiv::Gpu::Shader> vertexShader;
    std::shared_ptr<Kiv::Gpu::Shader> pixelShader;
    std::shared_ptr<Kiv::Gpu::Shader> geometryShader;
    std::shared_ptr<Kiv::Gpu::Shader> computeShader;
    std::shared_ptr<Kiv::Gpu::InputLayout> inputLayout;
    std::shared_ptr<Kiv::Gpu::RasterizerState> rasterizerState;
    std::shared_ptr<Kiv::Gpu::BlendState> blendState;
    std::shared_ptr<Kiv::Gpu::DepthStencilState> depthStencilState;
    std::uint32_t topology = 0;  // Direct3D primitive topology number
    // The geometry shader only draws into the faces of a cube map (the point-light shadow pass, where the
    // pipeline override supplies it) and passes triangles through everywhere else. SetPipelineState then
    // leaves the stage empty for this state's own geometry shader: the software rasteriser shades the
    // geometry stage on one thread and runs the cube branch for every triangle, so a pass-through costs
    // as much as the cube pass itself.
    bool geometryShaderForCubesOnly = false;
};
