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
};
