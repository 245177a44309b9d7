#pragma once
#include "engine/render/CompiledPipelineDesc.h"
#include "platform/gpu/GpuTypes.h"

// The GPU state descriptions behind the pipeline presets.
Kiv::Gpu::RasterizerDesc RasterizerDescFor(RasterizerMode mode, DepthStencilMode depthMode);
Kiv::Gpu::DepthStencilDesc DepthStencilDescFor(DepthStencilMode mode);
// The depth test of a far-plane pass, without writes; None gives the mode's own description.
Kiv::Gpu::DepthStencilDesc DepthStencilDescFor(DepthStencilMode mode, FarPlaneTest farPlaneTest);
Kiv::Gpu::BlendDesc BlendDescFor(BlendMode mode);
