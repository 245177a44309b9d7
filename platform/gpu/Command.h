#pragma once
// One recorded or immediate context operation. Plain data: arrays and bytes live in the command list's
// arena (deferred) or in the caller's memory for the duration of the call (immediate).
#include <cstdint>

namespace Kiv::Gpu
{

class Object;

enum class CommandType : uint8_t
{
    SetInputLayout,
    SetTopology,
    SetVertexBuffers,
    SetIndexBuffer,
    SetShader,
    SetConstantBuffers,
    SetShaderResources,
    SetSamplers,
    SetUnorderedAccessViews,
    SetRasterizerState,
    SetViewports,
    SetScissorRects,
    SetBlendState,
    SetDepthStencilState,
    SetRenderTargets,
    ClearRenderTargetView,
    ClearDepthStencilView,
    Draw,
    DrawIndexed,
    DrawInstanced,
    DrawIndexedInstanced,
    Dispatch,
    UpdateBuffer,
    UpdateTexture,
    CopyResource,
    GenerateMips,
    BeginEvent,
    EndEvent,
    SetMarker,
    ClearState,
};

struct VertexBufferBinding
{
    Object* buffer = nullptr;
    uint32_t stride = 0;
    uint32_t offset = 0;
};

struct Command
{
    CommandType type = CommandType::ClearState;
    uint8_t stage = 0;
    uint16_t count = 0;
    uint32_t start = 0;
    uint32_t a = 0;
    uint32_t b = 0;
    uint32_t c = 0;
    uint32_t d = 0;
    float f[4] = {0, 0, 0, 0};
    Object* object = nullptr;
    const void* data = nullptr;
};

}  // namespace Kiv::Gpu
