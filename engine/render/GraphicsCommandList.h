#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/render/PipelineState.h"
#include "engine/render/RHICommandList.h"

namespace Kiv::Gpu
{
class CommandList;
class DeviceContext;
}  // namespace Kiv::Gpu

struct GBuffer;
struct GpuBuffer;
struct Sampler;
class Texture;

// A frame's recording: a deferred context opened by RHIDevice::InitCommandList, recorded, finished into a
// recorded list, executed on the immediate context and released. Every recording starts from the GPU's
// default state. Stage bits are ShaderStageFlags; override bits PipelineOverrideFlags.
//
// Recording on a finished list (one that holds a recorded list) is a caller error: the binding, clearing,
// drawing, dispatching and annotating calls refuse it (RenderPrecondition) and record nothing.
class GraphicsCommandList : public RHICommandList
{
public:
    GraphicsCommandList();
    ~GraphicsCommandList() override;

    // Closes the recording into a recorded list (a previous recorded list is released first). The
    // deferred context starts over from the default state.
    void Finish();
    // Releases the recorded list; the list is open again. Its memory is kept for the next recording.
    void ReleaseRecorded();

    // Annotation groups and markers. The text is read up to its first zero; a text of more than 255
    // UTF-16 units gives an empty one.
    void BeginEvent(std::string_view name);
    void EndEvent();

    // Binds the state's parts, each replaced by the override's part whose bit is set, then the state's
    // input layout and topology. The state must have a name.
    void SetPipelineState(const PipelineState& state);
    void SetPipelineOverride(const PipelineState& state, std::uint32_t overrideFlags);
    void ClearPipelineOverride();
    bool IsOverridden(std::uint32_t bits) const { return (overrideFlags & bits) != 0; }
    // A state's cube-only geometry shader (PipelineState::geometryShaderForCubesOnly) is left out unless the
    // override binds a geometry shader; with `bind` it is bound wherever its state is, where it hands each
    // triangle on unchanged. Off for a new list.
    void BindCubeOnlyGeometryShaders(bool bind) { cubeOnlyGeometryEverywhere = bind; }

    // One colour target (or none) and a depth target (or none); the viewport of the colour texture, else
    // of the depth texture, else an empty one.
    void SetRenderTarget(const Texture* colour, const Texture* depth);
    // The seven G-buffer targets (seven empty ones without a G-buffer) and the depth target.
    void SetGBufferTargets(const GBuffer* gbuffer, const Texture* depth);
    void UnbindRenderTargets();
    // The rectangle of target pixels (left and top included, right and bottom not) that the draws of
    // pipelines made with `scissor` are cut to.
    void SetScissorRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
    // No targets, an empty viewport, and seven empty shader-resource slots from firstRegister for the
    // vertex, pixel and geometry stages in the flags.
    void UnbindGBuffer(const GBuffer* gbuffer, std::uint32_t firstRegister, std::uint32_t stageFlags);
    // The seven G-buffer views from firstRegister, for the vertex, pixel and geometry stages in the flags.
    void SetGBufferResources(const GBuffer& gbuffer, std::uint32_t firstRegister, std::uint32_t stageFlags);
    // count views from firstRegister (an empty slot for a null entry, all empty without an array) for the
    // vertex, pixel, geometry and compute stages in the flags.
    void SetShaderResources(const Texture* const* textures, std::uint32_t count, std::uint32_t firstRegister,
                            std::uint32_t stageFlags);
    void UnbindShaderResources(std::uint32_t firstRegister, std::uint32_t count, std::uint32_t stageFlags);
    // The samplers for the vertex, pixel and compute stages in the flags (the geometry bit binds nothing).
    void SetSamplers(const Sampler* const* samplers, std::uint32_t count, std::uint32_t firstRegister,
                     std::uint32_t stageFlags);
    // The texture's unordered-access view (or none) at compute slot 0.
    void SetUnorderedAccessView(const Texture* texture);
    // The buffer at that register for the vertex, pixel, geometry and compute stages in the flags.
    void SetConstantBuffer(const GpuBuffer& buffer, std::uint32_t reg, std::uint32_t stageFlags);
    // Writes length bytes over the whole buffer (the previous content is discarded). False when the record
    // has no buffer, has kind None or is smaller than length, or the buffer cannot be mapped.
    bool UpdateConstantBuffer(const GpuBuffer& buffer, const void* data, std::size_t length);
    // The same, refused (false) on a finished list.
    bool UpdateBuffer(const GpuBuffer& buffer, const void* data, std::size_t length);
    // Slot 0 the vertex buffer with its stride, slot 1 the instance buffer with stride 64; both empty
    // without a vertex buffer.
    void SetVertexBuffers(const GpuBuffer* vertices, const GpuBuffer* instances);
    void SetIndexBuffer(const GpuBuffer* indices);

    void ClearRenderTarget(const Texture& texture);  // to the texture's clear colour
    void ClearDepth(const Texture& texture);         // depth 1.0, stencil 0
    void ClearGBuffer(const GBuffer& gbuffer);       // every target to (0, 0, 0, 0)
    // One target of the G-buffer (its index in GBuffer::Targets) to (0, 0, 0, 0); nothing for another index.
    void ClearGBufferTarget(const GBuffer& gbuffer, std::size_t index);

    void Draw(std::uint32_t vertexCount);
    void DrawIndexed(std::uint32_t indexCount, std::uint32_t firstIndex);
    void DrawIndexedInstanced(std::uint32_t indexCount, std::uint32_t firstIndex,
                              std::uint32_t instanceCount);
    void Dispatch(std::uint32_t x, std::uint32_t y, std::uint32_t z);

    bool IsInitialized() const { return context != nullptr; }
    bool HasRecorded() const { return recorded != nullptr; }
    const std::string& GetName() const { return name; }
    std::uint32_t GetOverrideFlags() const { return overrideFlags; }
    // The recording context; null before the list was opened.
    Kiv::Gpu::DeviceContext* GetContext() const { return context.get(); }
    const Kiv::Gpu::CommandList* GetRecorded() const { return recorded.get(); }

private:
    friend class RHIDevice;

    // True while the list may record; a finished list is a caller error (logged once per call).
    bool IsOpen(const char* operation) const;
    void SetMarker(std::string_view text);

    std::unique_ptr<Kiv::Gpu::DeviceContext> context;
    std::string name;
    std::string recordedName;  // "<name>_CMD", made once so that finishing a frame does not allocate
    std::unique_ptr<Kiv::Gpu::CommandList> recorded;
    PipelineState overrideState;
    std::uint32_t overrideFlags = 0;
    bool cubeOnlyGeometryEverywhere = false;
};
