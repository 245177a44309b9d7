/*
 * Records rendering work into a device context and keeps the finished command list until it is
 * released. Binding, clearing and drawing first ask IsOpen, which refuses once Finish has stored a
 * recorded list, so ReleaseRecorded has to run before recording goes on. The renderer's textures,
 * buffers and samplers are turned into raw view and state pointers here, with null meaning unbind.
 * SetPipelineState mixes the given state with the stored override, so an override has to be set
 * before the states it should affect.
 */
#include "engine/render/GraphicsCommandList.h"

#include <array>
#include <cstring>

#include "engine/render/AnnotationText.h"
#include "engine/render/GBuffer.h"
#include "engine/render/GpuBuffer.h"
#include "engine/render/RenderPrecondition.h"
#include "engine/render/Sampler.h"
#include "engine/render/ShaderStageFlags.h"
#include "engine/render/Texture.h"
#include "platform/gpu/CommandList.h"
#include "platform/gpu/DeviceContext.h"

using Kiv::Gpu::Buffer;
using Kiv::Gpu::Format;
using Kiv::Gpu::PrimitiveTopology;
using Kiv::Gpu::RenderTargetView;
using Kiv::Gpu::Result;
using Kiv::Gpu::SamplerSlotCount;
using Kiv::Gpu::ShaderResourceSlotCount;
using Kiv::Gpu::ShaderResourceView;
using Kiv::Gpu::ShaderStage;
using Kiv::Gpu::UnorderedAccessView;

namespace
{

// Bound when there is no target to take a size from. Its zero width and height leave draws no
// pixels to cover, while the depth range stays the usual 0 to 1.
constexpr Kiv::Gpu::Viewport EmptyViewport{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};

// The values are passed by position, so their order here has to follow the fields of the device's
// viewport.
Kiv::Gpu::Viewport ToViewport(const Texture::Viewport& v)
{
    return {v.topLeftX, v.topLeftY, v.width, v.height, v.minDepth, v.maxDepth};
}

// The stages of a binding, in the order the bindings are made.
constexpr std::array<std::pair<std::uint32_t, ShaderStage>, 4> AllStages = {{
    {ShaderStageFlags::Vertex, ShaderStage::Vertex},
    {ShaderStageFlags::Pixel, ShaderStage::Pixel},
    {ShaderStageFlags::Geometry, ShaderStage::Geometry},
    {ShaderStageFlags::Compute, ShaderStage::Compute},
}};

// The flag alone decides, not whether the override holds an object: an overridden part that is
// null comes back as null and unbinds that part instead of falling back to the state's own.
template <typename T>
T* Pick(bool overridden, const std::shared_ptr<T>& own, const std::shared_ptr<T>& over)
{
    return overridden ? over.get() : own.get();
}

}  // namespace

GraphicsCommandList::GraphicsCommandList() = default;

GraphicsCommandList::~GraphicsCommandList() = default;

// A list is open when it has a context and no recorded list. The operation text names the caller
// in the failed precondition. The null context is handled first because without one the recorded
// list says nothing about being open.
bool GraphicsCommandList::IsOpen(const char* operation) const
{
    if (context == nullptr)
    {
        return RenderPrecondition(false, operation);
    }
    return RenderPrecondition(recorded == nullptr, operation);
}

void GraphicsCommandList::Finish()
{
    if (!RenderPrecondition(context != nullptr, "GraphicsCommandList::Finish before the list was opened"))
    {
        return;
    }
    // An earlier recording is given back before its pointer is overwritten. From here until the
    // next release, a non-null recorded list makes IsOpen refuse further work.
    ReleaseRecorded();
    context->FinishCommandList(&recorded);
    // The context may hand back no list. There is nothing to name then, and IsOpen still counts
    // the list as open.
    if (recorded != nullptr)
    {
        recorded->SetDebugName(recordedName);
    }
}

// Calling this with nothing recorded does no harm. With a context the list goes back to it for
// reuse; without one the reference is simply dropped.
void GraphicsCommandList::ReleaseRecorded()
{
    if (recorded == nullptr)
    {
        return;
    }
    if (context != nullptr)
    {
        context->RecycleCommandList(std::move(recorded));  // the next recording reuses its memory
    }
    else
    {
        recorded.reset();
    }
}

void GraphicsCommandList::BeginEvent(std::string_view text)
{
    if (!IsOpen("GraphicsCommandList::BeginEvent on a finished list"))
    {
        return;
    }
    context->BeginEvent(UpToTerminator(text));
}

void GraphicsCommandList::EndEvent()
{
    if (!IsOpen("GraphicsCommandList::EndEvent on a finished list"))
    {
        return;
    }
    context->EndEvent();
}

// A text over the limit becomes an empty marker instead of being cut short. For example, 300 ASCII
// characters are 300 UTF-16 units and are dropped, while 150 two-byte characters also fill 300
// bytes but count as 150 units and are kept.
void GraphicsCommandList::SetMarker(std::string_view text)
{
    text = UpToTerminator(text);
    // A UTF-16 unit takes at least one UTF-8 byte, so a text of at most 255 bytes needs no counting.
    const bool fits = text.size() <= MaxMarkerUnits || Utf16Length(text) <= MaxMarkerUnits;
    context->SetMarker(fits ? text : std::string_view());
}

// Binds every part of a pipeline, taking each overridable part from the override when its flag is
// set. Parts that are null are bound as null too, so nothing of the previous state stays behind.
void GraphicsCommandList::SetPipelineState(const PipelineState& state)
{
    if (!IsOpen("GraphicsCommandList::SetPipelineState on a finished list") ||
        !RenderPrecondition(!state.name.empty(),
                            "GraphicsCommandList::SetPipelineState with an unnamed state"))
    {
        return;
    }
    // "Set PSO: " and the name, composed without allocating. A text of more than 3 x 255 bytes is more
    // than 255 UTF-16 units whatever it holds, so it gives an empty marker anyway.
    constexpr std::string_view prefix = "Set PSO: ";
    // A UTF-16 unit takes at most three UTF-8 bytes, so 766 bytes are at least 256 units. The
    // array is left uninitialised because only the composed part is passed on. With the 9-byte
    // prefix, names of up to 756 bytes are composed.
    std::array<char, 3 * MaxMarkerUnits + 1> marker;
    if (prefix.size() + state.name.size() < marker.size())
    {
        std::memcpy(marker.data(), prefix.data(), prefix.size());
        std::memcpy(marker.data() + prefix.size(), state.name.data(), state.name.size());
        SetMarker(std::string_view(marker.data(), prefix.size() + state.name.size()));
    }
    else
    {
        SetMarker({});
    }

    const std::uint32_t flags = overrideFlags;
    context->SetShader(ShaderStage::Vertex, Pick((flags & PipelineOverrideFlags::VertexShader) != 0,
                                                 state.vertexShader, overrideState.vertexShader));
    context->SetShader(ShaderStage::Pixel, Pick((flags & PipelineOverrideFlags::PixelShader) != 0,
                                                state.pixelShader, overrideState.pixelShader));
    // A state's own cube-only geometry shader is left out unless asked for: only the point-shadow override
    // needs it.
    Kiv::Gpu::Shader* geometry = Pick((flags & PipelineOverrideFlags::GeometryShader) != 0,
                                      state.geometryShader, overrideState.geometryShader);
    // An overriding geometry shader is kept whatever the state says; only the state's own shader
    // can be dropped, and cubeOnlyGeometryEverywhere keeps that one as well. The null is still
    // bound below, which removes a geometry shader left by an earlier state.
    if ((flags & PipelineOverrideFlags::GeometryShader) == 0 && state.geometryShaderForCubesOnly &&
        !cubeOnlyGeometryEverywhere)
    {
        geometry = nullptr;
    }
    context->SetShader(ShaderStage::Geometry, geometry);
    context->SetRasterizerState(Pick((flags & PipelineOverrideFlags::RasterizerState) != 0,
                                     state.rasterizerState, overrideState.rasterizerState));
    context->SetShader(ShaderStage::Compute, Pick((flags & PipelineOverrideFlags::ComputeShader) != 0,
                                                  state.computeShader, overrideState.computeShader));

    constexpr float blendFactor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // Starts from the override and replaces it with the state's own blend state when the flag is
    // clear. The marker is written only for a non-null blend state of the state's own, so neither
    // an override nor a null one shows up as a marker.
    Kiv::Gpu::BlendState* blend = overrideState.blendState.get();
    if ((flags & PipelineOverrideFlags::BlendState) == 0)
    {
        blend = state.blendState.get();
        if (blend != nullptr)
        {
            SetMarker("Set Blend State");
        }
    }
    context->SetBlendState(blend, blendFactor, 0xFFFFFFFFu);

    // Follows the same rule as the blend state: the override's object is bound even when null, and
    // the marker belongs to the state's own object.
    Kiv::Gpu::DepthStencilState* depth = overrideState.depthStencilState.get();
    if ((flags & PipelineOverrideFlags::DepthStencilState) == 0)
    {
        depth = state.depthStencilState.get();
        if (depth != nullptr)
        {
            SetMarker("Set Depth State");
        }
    }
    context->SetDepthStencilState(depth, 0xFFFFFFFFu);

    // The input layout and topology have no override flag here. They come from the given state
    // even while its shaders are overridden, so an overriding vertex shader has to accept that
    // state's layout.
    context->SetInputLayout(state.inputLayout.get());
    context->SetPrimitiveTopology(static_cast<PrimitiveTopology>(state.topology));
}

// Takes effect at the next SetPipelineState; what is already bound stays bound. The copy holds the
// state's shared objects, so they live at least until the override is replaced or cleared. A
// second call replaces the first instead of adding its flags to it.
void GraphicsCommandList::SetPipelineOverride(const PipelineState& state, std::uint32_t flags)
{
    overrideState = state;
    overrideFlags = flags;
}

void GraphicsCommandList::ClearPipelineOverride()
{
    // Resetting the state drops its shared objects; clearing the flags is what makes
    // SetPipelineState use each state's own parts again. What is bound now does not change until
    // then.
    overrideState = PipelineState();
    overrideFlags = 0;
}

void GraphicsCommandList::SetRenderTarget(const Texture* colour, const Texture* depth)
{
    if (!IsOpen("GraphicsCommandList::SetRenderTarget on a finished list"))
    {
        return;
    }
    // One slot is bound even without a colour texture. Its null view makes a depth-only pass, as
    // for a shadow map.
    RenderTargetView* view = colour != nullptr ? colour->renderTargetView.get() : nullptr;
    context->SetRenderTargets(1, &view, depth != nullptr ? depth->depthStencilView.get() : nullptr);
    // The colour texture's viewport wins over the depth texture's. A depth-only pass therefore
    // covers the depth texture's own area, and with neither texture the viewport is empty.
    const Kiv::Gpu::Viewport viewport = colour != nullptr  ? ToViewport(colour->viewport)
                                        : depth != nullptr ? ToViewport(depth->viewport)
                                                           : EmptyViewport;
    context->SetViewports(1, &viewport);
}

void GraphicsCommandList::SetGBufferTargets(const GBuffer* gbuffer, const Texture* depth)
{
    if (!IsOpen("GraphicsCommandList::SetGBufferTargets on a finished list"))
    {
        return;
    }
    // The views start as null, so a null G-buffer still writes all seven slots and clears whatever
    // targets were bound there.
    std::array<RenderTargetView*, GBuffer::TargetCount> views{};
    if (gbuffer != nullptr)
    {
        for (std::size_t i = 0; i < views.size(); ++i)
        {
            views[i] = gbuffer->targets[i].renderTargetView.get();
        }
    }
    context->SetRenderTargets(static_cast<std::uint32_t>(views.size()), views.data(),
                              depth != nullptr ? depth->depthStencilView.get() : nullptr);
    const Kiv::Gpu::Viewport viewport = gbuffer != nullptr ? ToViewport(gbuffer->viewport)
                                        : depth != nullptr ? ToViewport(depth->viewport)
                                                           : EmptyViewport;
    context->SetViewports(1, &viewport);
}

// Unlike UnbindGBuffer, this leaves the viewport and the shader resources as they are.
void GraphicsCommandList::UnbindRenderTargets()
{
    if (!IsOpen("GraphicsCommandList::UnbindRenderTargets on a finished list"))
    {
        return;
    }
    context->SetRenderTargets(0, nullptr, nullptr);
}

void GraphicsCommandList::SetScissorRect(std::int32_t left, std::int32_t top, std::int32_t right,
                                         std::int32_t bottom)
{
    if (!IsOpen("GraphicsCommandList::SetScissorRect on a finished list"))
    {
        return;
    }
    // The edges are absolute positions, not a width and height: 10, 20, 110, 70 gives a rectangle
    // 100 wide and 50 high.
    const Kiv::Gpu::Rect rect{left, top, right, bottom};
    context->SetScissorRects(1, &rect);
}

// Clears the G-buffer from both sides, as targets and as shader inputs, because a texture cannot
// be written and read through such bindings at once. The first register and stages have to match
// those given to SetGBufferResources, or its views stay bound.
void GraphicsCommandList::UnbindGBuffer(const GBuffer*, std::uint32_t firstRegister, std::uint32_t stageFlags)
{
    if (!IsOpen("GraphicsCommandList::UnbindGBuffer on a finished list"))
    {
        return;
    }
    const std::array<RenderTargetView*, GBuffer::TargetCount> noTargets{};
    context->SetRenderTargets(static_cast<std::uint32_t>(noTargets.size()), noTargets.data(), nullptr);
    context->SetViewports(1, &EmptyViewport);
    const std::array<ShaderResourceView*, GBuffer::TargetCount> noViews{};
    for (const auto& [bit, stage] : AllStages)
    {
        // The compute bit is skipped here as it is in SetGBufferResources, so the two stay a pair.
        if (stage != ShaderStage::Compute && (stageFlags & bit) != 0)
        {
            context->SetShaderResources(stage, firstRegister, static_cast<std::uint32_t>(noViews.size()),
                                        noViews.data());
        }
    }
}

void GraphicsCommandList::SetGBufferResources(const GBuffer& gbuffer, std::uint32_t firstRegister,
                                              std::uint32_t stageFlags)
{
    if (!IsOpen("GraphicsCommandList::SetGBufferResources on a finished list"))
    {
        return;
    }
    std::array<ShaderResourceView*, GBuffer::TargetCount> views{};
    for (std::size_t i = 0; i < views.size(); ++i)
    {
        // Target i lands in register firstRegister + i. With a first register of 1, the world
        // position, target 5, is read from register 6.
        views[i] = gbuffer.targets[i].shaderResourceView.get();
    }
    for (const auto& [bit, stage] : AllStages)
    {
        if (stage != ShaderStage::Compute && (stageFlags & bit) != 0)
        {
            context->SetShaderResources(stage, firstRegister, static_cast<std::uint32_t>(views.size()),
                                        views.data());
        }
    }
}

void GraphicsCommandList::SetShaderResources(const Texture* const* textures, std::uint32_t count,
                                             std::uint32_t firstRegister, std::uint32_t stageFlags)
{
    // The count is checked before anything is written, since it bounds the loop over the
    // fixed-size view table.
    if (!IsOpen("GraphicsCommandList::SetShaderResources on a finished list") ||
        !RenderPrecondition(count <= ShaderResourceSlotCount,
                            "GraphicsCommandList::SetShaderResources with more than 128 views"))
    {
        return;
    }
    // Only the first `count` entries are read; filling the whole table every call would cost more than the
    // binding itself.
    std::array<ShaderResourceView*, ShaderResourceSlotCount> views;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        // A null array gives null views for the whole range, which is how UnbindShaderResources
        // works. A single null entry clears just its own register.
        views[i] =
            textures != nullptr && textures[i] != nullptr ? textures[i]->shaderResourceView.get() : nullptr;
    }
    for (const auto& [bit, stage] : AllStages)
    {
        // The compute stage takes part here, unlike in the G-buffer bindings. Several bits bind
        // the same views at the same registers in each of those stages.
        if ((stageFlags & bit) != 0)
        {
            context->SetShaderResources(stage, firstRegister, count, views.data());
        }
    }
}

void GraphicsCommandList::UnbindShaderResources(std::uint32_t firstRegister, std::uint32_t count,
                                                std::uint32_t stageFlags)
{
    // The arguments change places: the count comes before the first register in
    // SetShaderResources.
    SetShaderResources(nullptr, count, firstRegister, stageFlags);
}

void GraphicsCommandList::SetSamplers(const Sampler* const* samplers, std::uint32_t count,
                                      std::uint32_t firstRegister, std::uint32_t stageFlags)
{
    // A null array is accepted only with a count of 0. Single entries may be null and bind a null
    // sampler.
    if (!IsOpen("GraphicsCommandList::SetSamplers on a finished list") ||
        !RenderPrecondition(count <= SamplerSlotCount && (count == 0 || samplers != nullptr),
                            "GraphicsCommandList::SetSamplers with more than 16 samplers or none given"))
    {
        return;
    }
    std::array<Kiv::Gpu::Sampler*, SamplerSlotCount> states{};
    for (std::uint32_t i = 0; i < count; ++i)
    {
        states[i] = samplers[i] != nullptr ? samplers[i]->state.get() : nullptr;
    }
    // Geometry shaders sample nothing here: the geometry bit binds no samplers.
    for (const auto& [bit, stage] : AllStages)
    {
        if (stage != ShaderStage::Geometry && (stageFlags & bit) != 0)
        {
            context->SetSamplers(stage, firstRegister, count, states.data());
        }
    }
}

void GraphicsCommandList::SetUnorderedAccessView(const Texture* texture)
{
    if (!IsOpen("GraphicsCommandList::SetUnorderedAccessView on a finished list"))
    {
        return;
    }
    // The view goes to slot 0, and a null texture clears that slot. There are no stage flags to
    // choose by.
    UnorderedAccessView* view = texture != nullptr ? texture->unorderedAccessView.get() : nullptr;
    context->SetUnorderedAccessViews(0, 1, &view);
}

void GraphicsCommandList::SetConstantBuffer(const GpuBuffer& buffer, std::uint32_t reg,
                                            std::uint32_t stageFlags)
{
    if (!IsOpen("GraphicsCommandList::SetConstantBuffer on a finished list"))
    {
        return;
    }
    // The call takes an array of buffers, so the pointer needs an address of its own. An empty
    // GpuBuffer binds null and clears the register in the chosen stages.
    Buffer* const bound = buffer.buffer.get();
    for (const auto& [bit, stage] : AllStages)
    {
        if ((stageFlags & bit) != 0)
        {
            context->SetConstantBuffers(stage, reg, 1, &bound);
        }
    }
}

bool GraphicsCommandList::UpdateConstantBuffer(const GpuBuffer& buffer, const void* data, std::size_t length)
{
    // An empty or too small buffer is refused quietly by returning false: 512 bytes do not go into
    // a 256-byte buffer, but 16 bytes go into one of 512. Only missing data is reported as a
    // broken precondition.
    if (context == nullptr || buffer.buffer == nullptr || buffer.kind == GpuBufferKind::None ||
        buffer.byteSize < length)
    {
        return false;
    }
    if (!RenderPrecondition(length == 0 || data != nullptr, "GraphicsCommandList buffer write without data"))
    {
        return false;
    }
    // A discarding write of just the bytes given: the rest of the buffer is undefined afterwards, as after
    // any map with discard, and a short write into a large buffer records only its own bytes.
    return context->WriteDiscard(buffer.buffer.get(), data, static_cast<std::uint32_t>(length)) == Result::Ok;
}

bool GraphicsCommandList::UpdateBuffer(const GpuBuffer& buffer, const void* data, std::size_t length)
{
    // Adds the check for a finished list; the size and data rules are those of
    // UpdateConstantBuffer.
    if (!IsOpen("GraphicsCommandList::UpdateBuffer on a finished list"))
    {
        return false;
    }
    return UpdateConstantBuffer(buffer, data, length);
}

void GraphicsCommandList::SetVertexBuffers(const GpuBuffer* vertices, const GpuBuffer* instances)
{
    if (!IsOpen("GraphicsCommandList::SetVertexBuffers on a finished list"))
    {
        return;
    }
    // Four by four floats of 4 bytes make 64. The instance buffer's own stride field is not used.
    constexpr std::uint32_t InstanceStride = 64;  // one world matrix per instance
    Buffer* buffers[2] = {nullptr, nullptr};
    std::uint32_t strides[2] = {0, 0};
    const std::uint32_t offsets[2] = {0, 0};
    if (vertices != nullptr)
    {
        buffers[0] = vertices->buffer.get();
        strides[0] = static_cast<std::uint32_t>(vertices->stride);
        // Instances count only together with vertices. Both slots are written on each call, so a
        // draw without instances does not keep the previous draw's instance buffer.
        if (instances != nullptr)
        {
            buffers[1] = instances->buffer.get();
            strides[1] = InstanceStride;
        }
    }
    context->SetVertexBuffers(0, 2, buffers, strides, offsets);
}

void GraphicsCommandList::SetIndexBuffer(const GpuBuffer* indices)
{
    if (!IsOpen("GraphicsCommandList::SetIndexBuffer on a finished list"))
    {
        return;
    }
    // The format is fixed at 32 bits, which matches the index type that CreateIndexBuffer uploads.
    context->SetIndexBuffer(indices != nullptr ? indices->buffer.get() : nullptr, Format::R32_Uint, 0);
}

void GraphicsCommandList::ClearRenderTarget(const Texture& texture)
{
    if (!IsOpen("GraphicsCommandList::ClearRenderTarget on a finished list"))
    {
        return;
    }
    // Each texture brings its own clear colour, whereas the G-buffer clears below use zero.
    context->ClearRenderTargetView(texture.renderTargetView.get(), texture.clearColour);
}

void GraphicsCommandList::ClearDepth(const Texture& texture)
{
    if (!IsOpen("GraphicsCommandList::ClearDepth on a finished list"))
    {
        return;
    }
    // Depth goes to 1, the far end of the usual range, and stencil to 0, in one call.
    context->ClearDepthStencilView(texture.depthStencilView.get(),
                                   Kiv::Gpu::ClearFlags::Depth | Kiv::Gpu::ClearFlags::Stencil, 1.0f, 0);
}

void GraphicsCommandList::ClearGBuffer(const GBuffer& gbuffer)
{
    if (!IsOpen("GraphicsCommandList::ClearGBuffer on a finished list"))
    {
        return;
    }
    constexpr float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // All seven targets are cleared; ClearGBufferTarget clears one where a pass needs no more.
    for (const GBuffer::Target& target : gbuffer.targets)
    {
        context->ClearRenderTargetView(target.renderTargetView.get(), zero);
    }
}

void GraphicsCommandList::ClearGBufferTarget(const GBuffer& gbuffer, std::size_t index)
{
    // An index beyond the last target is ignored without a report: 6 clears the object ids, 7 does
    // nothing.
    if (!IsOpen("GraphicsCommandList::ClearGBufferTarget on a finished list") ||
        index >= gbuffer.targets.size())
    {
        return;
    }
    constexpr float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    context->ClearRenderTargetView(gbuffer.targets[index].renderTargetView.get(), zero);
}

void GraphicsCommandList::Draw(std::uint32_t vertexCount)
{
    if (IsOpen("GraphicsCommandList::Draw on a finished list"))
    {
        context->Draw(vertexCount, 0);
    }
}

void GraphicsCommandList::DrawIndexed(std::uint32_t indexCount, std::uint32_t firstIndex)
{
    if (IsOpen("GraphicsCommandList::DrawIndexed on a finished list"))
    {
        // The first index lets several parts share one index buffer. The last argument adds
        // nothing to the indices, so they count from the start of the vertex buffer.
        context->DrawIndexed(indexCount, firstIndex, 0);
    }
}

void GraphicsCommandList::DrawIndexedInstanced(std::uint32_t indexCount, std::uint32_t firstIndex,
                                               std::uint32_t instanceCount)
{
    if (IsOpen("GraphicsCommandList::DrawIndexedInstanced on a finished list"))
    {
        // The context wants the instance count before the first index, the reverse of this
        // method's order. A call with 36, 0, 10 is passed on as 36, 10, 0, 0, 0.
        context->DrawIndexedInstanced(indexCount, instanceCount, firstIndex, 0, 0);
    }
}

void GraphicsCommandList::Dispatch(std::uint32_t x, std::uint32_t y, std::uint32_t z)
{
    if (IsOpen("GraphicsCommandList::Dispatch on a finished list"))
    {
        // The three numbers count thread groups, not threads; the compute shader sets the size of
        // a group.
        context->Dispatch(x, y, z);
    }
}
