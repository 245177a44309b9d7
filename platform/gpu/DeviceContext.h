#pragma once
// The immediate context (executes at once on the owning thread) and deferred contexts (record into a
// CommandList on any one thread at a time). Same calls on both; every Set* call checks its slot range
// and answers InvalidArgument instead of touching anything when it is out of range.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gpu/Command.h"
#include "platform/gpu/CommandList.h"
#include "platform/gpu/GpuTypes.h"
#include "platform/gpu/Resources.h"
#include "platform/gpu/Shader.h"
#include "platform/gpu/States.h"
#include "platform/gpu/Views.h"

namespace Kiv::Gpu
{

class DeviceCore;

class DeviceContext
{
public:
    DeviceContext(std::shared_ptr<DeviceCore> core, bool deferred);
    ~DeviceContext();
    DeviceContext(const DeviceContext&) = delete;
    DeviceContext& operator=(const DeviceContext&) = delete;

    bool IsDeferred() const { return deferred_; }

    // Name for debuggers and tests (contexts have no GL object to label).
    void SetDebugName(std::string_view name) { debugName_.assign(name); }
    const std::string& DebugName() const { return debugName_; }

    // Input assembler
    Result SetInputLayout(InputLayout* layout);
    Result SetPrimitiveTopology(PrimitiveTopology topology);
    Result SetVertexBuffers(uint32_t startSlot, uint32_t count, Buffer* const* buffers,
                            const uint32_t* strides, const uint32_t* offsets);
    Result SetIndexBuffer(Buffer* buffer, Format format, uint32_t offset);

    // Shader stages (one slot table per stage)
    Result SetShader(ShaderStage stage, Shader* shader);
    Result SetConstantBuffers(ShaderStage stage, uint32_t startSlot, uint32_t count, Buffer* const* buffers);
    Result SetShaderResources(ShaderStage stage, uint32_t startSlot, uint32_t count,
                              ShaderResourceView* const* views);
    Result SetSamplers(ShaderStage stage, uint32_t startSlot, uint32_t count, Sampler* const* samplers);
    Result SetUnorderedAccessViews(uint32_t startSlot, uint32_t count, UnorderedAccessView* const* views);

    // Rasterizer and output merger
    Result SetRasterizerState(RasterizerState* state);
    Result SetViewports(uint32_t count, const Viewport* viewports);
    Result SetScissorRects(uint32_t count, const Rect* rects);
    Result SetBlendState(BlendState* state, const float blendFactor[4], uint32_t sampleMask);
    Result SetDepthStencilState(DepthStencilState* state, uint32_t stencilRef);
    Result SetRenderTargets(uint32_t count, RenderTargetView* const* views, DepthStencilView* depth);

    Result ClearRenderTargetView(RenderTargetView* view, const float color[4]);
    Result ClearDepthStencilView(DepthStencilView* view, uint32_t clearFlags, float depth, uint8_t stencil);

    void Draw(uint32_t vertexCount, uint32_t startVertex);
    void DrawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex);
    void DrawInstanced(uint32_t vertexCountPerInstance, uint32_t instanceCount, uint32_t startVertex,
                       uint32_t startInstance);
    void DrawIndexedInstanced(uint32_t indexCountPerInstance, uint32_t instanceCount, uint32_t startIndex,
                              int32_t baseVertex, uint32_t startInstance);
    void Dispatch(uint32_t x, uint32_t y, uint32_t z);

    // Map-discard of dynamic buffers and textures works on both context kinds; on a deferred context the
    // written bytes are kept in the list, so several discards of one buffer replay in order. Staging
    // resources map (read or write) on the immediate context only.
    Result Map(Resource* resource, uint32_t subresource, MapType type, MappedSubresource* out);
    Result Unmap(Resource* resource, uint32_t subresource);
    // A map with write-discard of a dynamic buffer that fills only its first `size` bytes: the rest of the
    // buffer is undefined afterwards, as after any discard, and only those bytes are kept in a deferred
    // list (a small write into a large buffer costs its own size, not the buffer's).
    Result WriteDiscard(Buffer* buffer, const void* data, uint32_t size);
    // Whole-subresource update of a default-usage resource (box updates are not offered).
    Result UpdateSubresource(Resource* resource, uint32_t subresource, const void* data, uint32_t rowPitch,
                             uint32_t depthPitch);
    Result CopyResource(Resource* destination, Resource* source);
    Result GenerateMips(ShaderResourceView* view);

    // Annotations (UTF-8). Groups left open at the end of a command list are closed there.
    void BeginEvent(std::string_view name);
    void EndEvent();
    void SetMarker(std::string_view name);

    void ClearState();
    void Flush();

    // Deferred contexts: hands over what was recorded; the context starts a new list.
    Result FinishCommandList(std::unique_ptr<CommandList>* out);
    // Deferred contexts: takes back an executed list so that the next list reuses its memory (a list per
    // frame then records without allocating). The objects it held are released now.
    void RecycleCommandList(std::unique_ptr<CommandList> list);
    // Immediate context: replays the list from default state; with restoreState the context's previous
    // state is put back afterwards, otherwise the context is left in default state.
    Result ExecuteCommandList(const CommandList& list, bool restoreState);

private:
    Result Emit(const Command& command);
    void* CopyArray(const void* data, size_t bytes);
    void Retain(Object* object);
    Result Fail(Result result, const char* message);

    std::shared_ptr<DeviceCore> core_;
    bool deferred_;
    std::string debugName_;
    std::unique_ptr<CommandList> list_;   // deferred only
    std::unique_ptr<CommandList> spare_;  // deferred only: a recycled list, next to record into
    uint32_t openEvents_ = 0;             // deferred: groups opened in this list and not closed
    struct Mapping
    {
        Resource* resource = nullptr;
        uint32_t subresource = 0;
        uint8_t* bytes = nullptr;  // deferred: in the list's arena; immediate: in `scratch`
        uint32_t size = 0;
        uint32_t rowPitch = 0;
        uint32_t depthPitch = 0;
        std::vector<uint8_t> scratch;
        bool active = false;
    };
    std::vector<Mapping> mappings_;
    // Immediate: what the bound slots hold, so bound objects stay alive like Direct3D's bound references.
    std::vector<std::shared_ptr<Object>> boundRefs_;
};

}  // namespace Kiv::Gpu
