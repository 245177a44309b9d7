#pragma once
#include "engine/render/CompiledPipelineDesc.h"
#include "platform/gpu/GpuTypes.h"

// The GPU state descriptions behind the pipeline presets.
Kiv::Gpu::RasterizerDesc RasterizerDescFor(RasterizerMode mode, DepthStencilMode depthMode);
Kiv::Gpu::DepthStencilDesc DepthStencilDescFor(DepthStencilMode mode);
Kiv::Gpu::BlendDesc BlendDescFor(BlendMode mode);
