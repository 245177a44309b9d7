/*
 * Opens command lists and replays their recordings, and turns compiled pipeline descriptions into
 * bindable GPU objects, with constant buffers beside them. A list first gets its deferred context
 * from InitCommandList; once it holds a recording, ExecuteCommandList plays that on the device's
 * immediate context. CreatePipelineState walks the description's shader stages first, then the
 * fixed-function states, and the input layout last, because the layout is checked against the
 * vertex shader made in the same call. Everything here needs the device and gives up early without
 * one.
 */
#include "engine/render/RHIDevice.h"

#include <string>

#include "engine/core/Logging.h"
#include "engine/render/DebugNames.h"
#include "engine/render/GraphicsCommandList.h"
#include "engine/render/PipelineModes.h"
#include "engine/render/PipelineState.h"
#include "engine/render/RenderPrecondition.h"
#include "platform/gpu/CommandList.h"
#include "platform/gpu/Device.h"

using Kiv::Gpu::BufferDesc;
using Kiv::Gpu::InputElementDesc;
using Kiv::Gpu::InputLayout;
using Kiv::Gpu::MaxConstantBufferBytes;
using Kiv::Gpu::Result;
using Kiv::Gpu::ShaderStage;
using Kiv::Gpu::Usage;

namespace
{

// Ties a position in the description's stage list to the stage its bytecode must contain and to
// the PipelineState field that receives the shader. The pointer to member lets one loop fill four
// differently named fields.
struct StageSlot
{
    ShaderStage stage;
    std::shared_ptr<Kiv::Gpu::Shader> PipelineState::*member;
    std::string_view suffix;
    std::string_view stageName;
};

// In the order the description lists its stages.
constexpr StageSlot StageSlots[4] = {
    {ShaderStage::Vertex, &PipelineState::vertexShader, "_VS", "vertex"},
    {ShaderStage::Pixel, &PipelineState::pixelShader, "_PS", "pixel"},
    {ShaderStage::Geometry, &PipelineState::geometryShader, "_GS", "geometry"},
    {ShaderStage::Compute, &PipelineState::computeShader, "_CS", "compute"},
};

}  // namespace

bool RHIDevice::InitCommandList(std::string_view name, GraphicsCommandList& commandList)
{
    // An opened list is turned away because the new context would be written over the one it
    // holds. The caller error is tested before the device, so it is noticed even when no device
    // exists.
    if (!RenderPrecondition(commandList.context == nullptr, "RHIDevice::InitCommandList on an opened list") ||
        device == nullptr)
    {
        return false;
    }
    if (device->CreateDeferredContext(&commandList.context) != Result::Ok)
    {
        return false;
    }
    commandList.context->SetDebugName(DebugName(name, "_CTX"));
    commandList.name = name;
    commandList.recordedName = DebugName(name, "_CMD");
    return true;
}

void RHIDevice::ExecuteCommandList(GraphicsCommandList& commandList)
{
    // The recording is dereferenced below, so a list that was opened but holds no finished
    // recording must stop here.
    if (!RenderPrecondition(commandList.recorded != nullptr,
                            "RHIDevice::ExecuteCommandList of a list that holds no recording") ||
        device == nullptr)
    {
        return;
    }
    device->ImmediateContext().ExecuteCommandList(*commandList.recorded, false);
}

// Each part is made in a local and moved into the state only on success, so a refused part leaves
// the earlier one in place. After a false return the state can therefore mix new and old parts;
// callers must go by the return value, not by which fields are set.
bool RHIDevice::CreatePipelineState(const CompiledPipelineDesc& desc, PipelineState& state)
{
    if (!RenderPrecondition(!desc.name.empty(), "RHIDevice::CreatePipelineState without a name") ||
        device == nullptr)
    {
        return false;
    }
    bool built = true;

    // The vertex shader made here is the one the input layout is matched against.
    std::shared_ptr<Kiv::Gpu::Shader> vertexShader;
    // The index serves both tables: row i of StageSlots must describe desc.stages[i], so a
    // reordering has to be made in both.
    for (std::size_t i = 0; i < 4; ++i)
    {
        const CompiledPipelineDesc::Stage& stage = desc.stages[i];
        if (stage.bytecode == nullptr)
        {
            continue;  // an absent stage leaves the state's shader as it was
        }
        std::shared_ptr<Kiv::Gpu::Shader> shader;
        if (device->CreateShaderFromContainer(stage.bytecode, stage.bytecodeSize, &shader) != Result::Ok)
        {
            KIV_LOG_ERROR("Pipeline {}: shader {} refused: {}", desc.name, stage.shaderName,
                          Kiv::Gpu::LastErrorMessage());
            built = false;
            continue;
        }
        // The container itself decides the shader's stage. Pixel bytecode placed in entry 0, for
        // example, creates a shader without trouble but is refused here, before it can land in
        // vertexShader.
        if (shader->Stage() != StageSlots[i].stage)
        {
            KIV_LOG_ERROR("Pipeline {}: shader {} is not a {} shader", desc.name, stage.shaderName,
                          StageSlots[i].stageName);
            built = false;
            continue;
        }
        shader->SetDebugName(DebugName(desc.name, StageSlots[i].suffix));
        // The copy has to be taken before the move below empties the local pointer.
        if (i == CompiledPipelineDesc::VertexStage)
        {
            vertexShader = shader;
        }
        state.*(StageSlots[i].member) = std::move(shader);
    }

    std::shared_ptr<Kiv::Gpu::RasterizerState> rasterizer;
    // The rasterizer mapping reads the depth mode as well, so a change of depthStencilMode can
    // affect two state objects. Scissoring comes from its own flag and overrides whatever the
    // mapping chose.
    Kiv::Gpu::RasterizerDesc rasterizerDesc = RasterizerDescFor(desc.rasterizerMode, desc.depthStencilMode);
    rasterizerDesc.scissorEnable = desc.scissor;
    if (device->CreateRasterizerState(rasterizerDesc, &rasterizer) == Result::Ok)
    {
        rasterizer->SetDebugName(DebugName(desc.name, "_RS"));
        state.rasterizerState = std::move(rasterizer);
    }
    else
    {
        built = false;
    }

    std::shared_ptr<Kiv::Gpu::DepthStencilState> depthStencil;
    if (device->CreateDepthStencilState(DepthStencilDescFor(desc.depthStencilMode, desc.farPlaneTest),
                                        &depthStencil) == Result::Ok)
    {
        depthStencil->SetDebugName(DebugName(desc.name, "_DSS"));
        state.depthStencilState = std::move(depthStencil);
    }
    else
    {
        built = false;
    }

    std::shared_ptr<Kiv::Gpu::BlendState> blend;
    if (device->CreateBlendState(BlendDescFor(desc.blendMode), &blend) == Result::Ok)
    {
        state.blendState = std::move(blend);
    }
    else
    {
        built = false;
    }

    // With no input elements, no layout is made and the state's current one stays.
    if (!desc.inputElements.empty())
    {
        const std::vector<InputElementDesc> elements =
            ToGpuInputElements(desc.inputElements.data(), desc.inputElements.size());
        std::shared_ptr<InputLayout> layout;
        // Only a vertex shader built in this call counts. If that stage was absent or refused, the
        // layout fails too, even when the state still holds an older vertex shader.
        if (vertexShader != nullptr &&
            device->CreateInputLayout(elements.data(), static_cast<std::uint32_t>(elements.size()),
                                      *vertexShader, &layout) == Result::Ok)
        {
            layout->SetDebugName(DebugName(desc.name, "_IL"));
            state.inputLayout = std::move(layout);
        }
        else
        {
            built = false;
        }
    }

    // The topology is copied even when a part has failed; only the name waits for a complete
    // build.
    state.topology = desc.topology;
    if (built)
    {
        state.name = desc.name;
    }
    return built;
}

bool RHIDevice::CreateConstantBuffer(std::string_view name, std::uint32_t byteSize, GpuBuffer& buffer)
{
    if (byteSize > MaxConstantBufferBytes || device == nullptr)
    {
        return false;
    }
    buffer.buffer.reset();
    BufferDesc desc;
    desc.byteWidth = byteSize;
    desc.usage = Usage::Dynamic;
    desc.bindFlags = Kiv::Gpu::BindFlags::ConstantBuffer;
    desc.cpuAccessFlags = Kiv::Gpu::CpuAccess::Write;
    if (device->CreateBuffer(desc, nullptr, &buffer.buffer) != Result::Ok)
    {
        return false;
    }
    buffer.buffer->SetDebugName(name);
    buffer.name = name;
    buffer.kind = GpuBufferKind::Constant;
    buffer.byteSize = byteSize;
    // The whole buffer counts as one element, so byteSize divided by stride gives 1.
    buffer.stride = byteSize;
    return true;
}
