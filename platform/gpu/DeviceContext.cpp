/*
 * Turns each state, draw, copy, update and map call into a Command record and passes it to Emit,
 * which appends it to a command list on a deferred context or runs it at once on the backend for
 * an immediate one. Because a recorded command runs after the call has returned, deferred calls
 * copy their arrays into list memory through CopyArray and register objects through Retain. The
 * immediate context instead keeps its bindings alive in the boundRefs_ table. FinishCommandList
 * hands a recorded list over, ExecuteCommandList replays it on an immediate context, and
 * RecycleCommandList gives its memory back for further recording. Immediate execution needs the
 * device's owner thread and a live backend.
 */
#include "platform/gpu/DeviceContext.h"

#include <cstring>

#include "platform/gpu/DeviceCore.h"
#include "platform/gpu/ErrorState.h"
#include "platform/gpu/FormatTable.h"

namespace Kiv::Gpu
{

namespace
{
// Indices into the immediate context's table of bound references.
constexpr size_t RefInputLayout = 0;
// Each range starts where the previous one ends, so a new binding type has to be inserted into
// this chain for RefCount to grow with it. With 16 vertex buffer slots, for example, they take
// indices 1 to 16 and the index buffer takes 17.
constexpr size_t RefVertexBuffers = 1;
constexpr size_t RefIndexBuffer = RefVertexBuffers + VertexBufferSlotCount;
constexpr size_t RefShaders = RefIndexBuffer + 1;
constexpr size_t RefConstantBuffers = RefShaders + ShaderStageCount;
constexpr size_t RefShaderResources = RefConstantBuffers + ShaderStageCount * ConstantBufferSlotCount;
constexpr size_t RefSamplers = RefShaderResources + ShaderStageCount * ShaderResourceSlotCount;
constexpr size_t RefUavs = RefSamplers + ShaderStageCount * SamplerSlotCount;
constexpr size_t RefRasterizer = RefUavs + UnorderedAccessSlotCount;
constexpr size_t RefBlend = RefRasterizer + 1;
constexpr size_t RefDepth = RefBlend + 1;
constexpr size_t RefRenderTargets = RefDepth + 1;
constexpr size_t RefDepthView = RefRenderTargets + RenderTargetSlotCount;
constexpr size_t RefCount = RefDepthView + 1;

// The stage is later used as a multiplier into the reference table, so an out-of-range value must
// be rejected before any index is computed. The unsigned cast also turns a negative value into a
// large one, which fails the same comparison.
bool ValidStage(ShaderStage stage)
{
    return static_cast<uint32_t>(stage) < ShaderStageCount;
}

// Subtracts instead of adding so that the test cannot wrap. With a limit of 16, start 14 and count
// 2 pass because 2 <= 16 - 14, while start 1 and count 0xFFFFFFFF fail, although their 32-bit sum
// would be 0. A count of zero passes even when start equals the limit.
bool InRange(uint32_t start, uint32_t count, uint32_t limit)
{
    return start <= limit && count <= limit - start;
}

// Makes an owning reference from a raw pointer, with null giving an empty reference that clears a
// table entry. The object must already be owned by a shared_ptr, because shared_from_this throws
// otherwise.
template <typename T>
std::shared_ptr<Object> RefOf(T* object)
{
    return object != nullptr ? object->shared_from_this() : nullptr;
}
}  // namespace

// The two modes hold different state: list_ exists on a deferred context and stays null on an
// immediate one, while boundRefs_ has entries on the immediate one alone. That is why each access
// to either is guarded by deferred_.
DeviceContext::DeviceContext(std::shared_ptr<DeviceCore> core, bool deferred)
    : core_(std::move(core)), deferred_(deferred)
{
    if (deferred_)
    {
        list_ = std::make_unique<CommandList>();
    }
    else
    {
        boundRefs_.resize(RefCount);
    }
}

DeviceContext::~DeviceContext() = default;

Result DeviceContext::Fail(Result result, const char* message)
{
    return SetError(result, message);
}

// Last step of every recorded or executed call. Deferred recording stores a copy of the command
// and succeeds without a thread or backend check. Immediate execution finishes using the command
// before this returns, so a command there may point at the caller's arrays or at locals of the
// calling method.
Result DeviceContext::Emit(const Command& command)
{
    if (deferred_)
    {
        list_->commands_.push_back(command);
        return Result::Ok;
    }
    if (!core_->IsOwnerThread())
    {
        return SetError(Result::WrongThread, "the immediate context belongs to the device's thread");
    }
    if (core_->backend == nullptr)
    {
        return SetError(Result::DeviceLost, "device is shut down");
    }
    // Runs ahead of the command itself, and only after the thread and backend checks have passed.
    core_->DrainPending();
    core_->backend->Execute(&command, 1);
    return Result::Ok;
}

// Gives a pointer that stays valid for as long as the command needs it. The immediate context
// returns the caller's pointer unchanged, null included, since Emit is done with it before the
// call ends; a deferred context copies the bytes into memory owned by the list.
void* DeviceContext::CopyArray(const void* data, size_t bytes)
{
    if (!deferred_)
    {
        return const_cast<void*>(data);
    }
    void* out = list_->Allocate(bytes);
    if (data != nullptr)
    {
        std::memcpy(out, data, bytes);
    }
    else
    {
        // A null array stands for all-null entries, so a deferred binding call with a null array
        // records a zero-filled one of the requested length.
        std::memset(out, 0, bytes);
    }
    return out;
}

// Ties an object's lifetime to the list that mentions it. The immediate context needs nothing
// here: bindings are held by boundRefs_, and one-off commands such as clears and copies run while
// the caller's own reference is still in place.
void DeviceContext::Retain(Object* object)
{
    if (deferred_)
    {
        list_->Retain(object);
    }
}

Result DeviceContext::SetInputLayout(InputLayout* layout)
{
    Command c;
    c.type = CommandType::SetInputLayout;
    c.object = layout;
    Retain(layout);
    if (!deferred_)
    {
        boundRefs_[RefInputLayout] = RefOf(layout);
    }
    return Emit(c);
}

// Rejects values outside the listed enumerators here, since the command carries the topology as a
// plain integer. Undefined is accepted.
Result DeviceContext::SetPrimitiveTopology(PrimitiveTopology topology)
{
    switch (topology)
    {
        case PrimitiveTopology::Undefined:
        case PrimitiveTopology::PointList:
        case PrimitiveTopology::LineList:
        case PrimitiveTopology::LineStrip:
        case PrimitiveTopology::TriangleList:
        case PrimitiveTopology::TriangleStrip:
        case PrimitiveTopology::LineListAdj:
        case PrimitiveTopology::LineStripAdj:
        case PrimitiveTopology::TriangleListAdj:
        case PrimitiveTopology::TriangleStripAdj:
            break;
        default:
            return Fail(Result::InvalidArgument, "unknown primitive topology");
    }
    Command c;
    c.type = CommandType::SetTopology;
    c.a = static_cast<uint32_t>(topology);
    return Emit(c);
}

// Null buffers, strides or offsets arrays are read as null entries or zeros. The first loop
// validates everything into a local array and the second changes references, so a bad buffer in
// the middle of the range leaves the earlier bindings as they were.
Result DeviceContext::SetVertexBuffers(uint32_t startSlot, uint32_t count, Buffer* const* buffers,
                                       const uint32_t* strides, const uint32_t* offsets)
{
    if (!InRange(startSlot, count, VertexBufferSlotCount))
    {
        return Fail(Result::InvalidArgument, "vertex buffer slots out of range (0-15)");
    }
    // Sized for the largest count that InRange lets through. On the immediate context the command
    // points straight at this stack array, which works because Emit executes before the method
    // returns.
    VertexBufferBinding local[VertexBufferSlotCount];
    for (uint32_t i = 0; i < count; ++i)
    {
        Buffer* buffer = buffers != nullptr ? buffers[i] : nullptr;
        if (buffer != nullptr && (buffer->Desc().bindFlags & BindFlags::VertexBuffer) == 0)
        {
            return Fail(Result::InvalidArgument,
                        "buffer bound as vertex buffer without the vertex-buffer flag");
        }
        local[i] = {buffer, strides != nullptr ? strides[i] : 0, offsets != nullptr ? offsets[i] : 0};
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        Retain(local[i].buffer);
        if (!deferred_)
        {
            boundRefs_[RefVertexBuffers + startSlot + i] = RefOf(local[i].buffer);
        }
    }
    Command c;
    c.type = CommandType::SetVertexBuffers;
    c.start = startSlot;
    // Narrowing to 16 bits loses nothing because count has already been bounded by the slot limit.
    c.count = static_cast<uint16_t>(count);
    c.data = CopyArray(local, sizeof(VertexBufferBinding) * count);
    return Emit(c);
}

Result DeviceContext::SetIndexBuffer(Buffer* buffer, Format format, uint32_t offset)
{
    // Format and bind flag matter only when a buffer is being bound, so unbinding with null
    // accepts any format value.
    if (buffer != nullptr)
    {
        if (format != Format::R16_Uint && format != Format::R32_Uint)
        {
            return Fail(Result::InvalidArgument, "index format must be R16_UINT or R32_UINT");
        }
        if ((buffer->Desc().bindFlags & BindFlags::IndexBuffer) == 0)
        {
            return Fail(Result::InvalidArgument,
                        "buffer bound as index buffer without the index-buffer flag");
        }
    }
    Retain(buffer);
    if (!deferred_)
    {
        boundRefs_[RefIndexBuffer] = RefOf(buffer);
    }
    Command c;
    c.type = CommandType::SetIndexBuffer;
    c.object = buffer;
    c.a = static_cast<uint32_t>(format);
    c.b = offset;
    return Emit(c);
}

Result DeviceContext::SetShader(ShaderStage stage, Shader* shader)
{
    if (!ValidStage(stage))
    {
        return Fail(Result::InvalidArgument, "unknown shader stage");
    }
    // A null shader skips this check and unbinds the stage; a real one must have been made for the
    // stage it is bound to.
    if (shader != nullptr && shader->Stage() != stage)
    {
        return Fail(Result::InvalidArgument, "shader bound to another stage than its own");
    }
    Retain(shader);
    if (!deferred_)
    {
        boundRefs_[RefShaders + static_cast<uint32_t>(stage)] = RefOf(shader);
    }
    Command c;
    c.type = CommandType::SetShader;
    c.stage = static_cast<uint8_t>(stage);
    c.object = shader;
    return Emit(c);
}

Result DeviceContext::SetConstantBuffers(ShaderStage stage, uint32_t startSlot, uint32_t count,
                                         Buffer* const* buffers)
{
    if (!ValidStage(stage) || !InRange(startSlot, count, ConstantBufferSlotCount))
    {
        return Fail(Result::InvalidArgument, "constant buffer slots out of range (b0-b14)");
    }
    // Checks the whole range before the second loop touches any reference, so a rejected call
    // changes no binding.
    for (uint32_t i = 0; i < count; ++i)
    {
        Buffer* buffer = buffers != nullptr ? buffers[i] : nullptr;
        if (buffer != nullptr && (buffer->Desc().bindFlags & BindFlags::ConstantBuffer) == 0)
        {
            return Fail(Result::InvalidArgument, "buffer bound as constant buffer without the constant flag");
        }
    }
    // The table holds one full block of slots per stage, laid end to end. With 15 slots per stage,
    // stage 2 and slot 3 give an offset of 2 * 15 + 3 = 33 from RefConstantBuffers.
    const size_t base =
        RefConstantBuffers + static_cast<uint32_t>(stage) * ConstantBufferSlotCount + startSlot;
    for (uint32_t i = 0; i < count; ++i)
    {
        Buffer* buffer = buffers != nullptr ? buffers[i] : nullptr;
        Retain(buffer);
        if (!deferred_)
        {
            boundRefs_[base + i] = RefOf(buffer);
        }
    }
    Command c;
    c.type = CommandType::SetConstantBuffers;
    c.stage = static_cast<uint8_t>(stage);
    c.start = startSlot;
    c.count = static_cast<uint16_t>(count);
    c.data = CopyArray(buffers, sizeof(Buffer*) * count);
    return Emit(c);
}

// Follows the same pattern as the constant buffers, but without a check per view. A null array
// releases the references of the whole range, and null entries release single slots.
Result DeviceContext::SetShaderResources(ShaderStage stage, uint32_t startSlot, uint32_t count,
                                         ShaderResourceView* const* views)
{
    if (!ValidStage(stage) || !InRange(startSlot, count, ShaderResourceSlotCount))
    {
        return Fail(Result::InvalidArgument, "shader resource slots out of range (t0-t127)");
    }
    const size_t base =
        RefShaderResources + static_cast<uint32_t>(stage) * ShaderResourceSlotCount + startSlot;
    for (uint32_t i = 0; i < count; ++i)
    {
        ShaderResourceView* view = views != nullptr ? views[i] : nullptr;
        Retain(view);
        if (!deferred_)
        {
            boundRefs_[base + i] = RefOf(view);
        }
    }
    Command c;
    c.type = CommandType::SetShaderResources;
    c.stage = static_cast<uint8_t>(stage);
    c.start = startSlot;
    c.count = static_cast<uint16_t>(count);
    c.data = CopyArray(views, sizeof(ShaderResourceView*) * count);
    return Emit(c);
}

Result DeviceContext::SetSamplers(ShaderStage stage, uint32_t startSlot, uint32_t count,
                                  Sampler* const* samplers)
{
    if (!ValidStage(stage) || !InRange(startSlot, count, SamplerSlotCount))
    {
        return Fail(Result::InvalidArgument, "sampler slots out of range (s0-s15)");
    }
    const size_t base = RefSamplers + static_cast<uint32_t>(stage) * SamplerSlotCount + startSlot;
    for (uint32_t i = 0; i < count; ++i)
    {
        Sampler* sampler = samplers != nullptr ? samplers[i] : nullptr;
        Retain(sampler);
        if (!deferred_)
        {
            boundRefs_[base + i] = RefOf(sampler);
        }
    }
    Command c;
    c.type = CommandType::SetSamplers;
    c.stage = static_cast<uint8_t>(stage);
    c.start = startSlot;
    c.count = static_cast<uint16_t>(count);
    c.data = CopyArray(samplers, sizeof(Sampler*) * count);
    return Emit(c);
}

// Takes no stage, so there is one set of these slots in the reference table and the index is
// simply start plus position.
Result DeviceContext::SetUnorderedAccessViews(uint32_t startSlot, uint32_t count,
                                              UnorderedAccessView* const* views)
{
    if (!InRange(startSlot, count, UnorderedAccessSlotCount))
    {
        return Fail(Result::InvalidArgument, "unordered access slots out of range (u0-u7)");
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        UnorderedAccessView* view = views != nullptr ? views[i] : nullptr;
        Retain(view);
        if (!deferred_)
        {
            boundRefs_[RefUavs + startSlot + i] = RefOf(view);
        }
    }
    Command c;
    c.type = CommandType::SetUnorderedAccessViews;
    c.start = startSlot;
    c.count = static_cast<uint16_t>(count);
    c.data = CopyArray(views, sizeof(UnorderedAccessView*) * count);
    return Emit(c);
}

Result DeviceContext::SetRasterizerState(RasterizerState* state)
{
    Retain(state);
    if (!deferred_)
    {
        boundRefs_[RefRasterizer] = RefOf(state);
    }
    Command c;
    c.type = CommandType::SetRasterizerState;
    c.object = state;
    return Emit(c);
}

// Sets the full list of viewports rather than a range of slots. Unlike the binding calls, a null
// array is an error here unless count is zero, as there is no null viewport to stand in for an
// entry.
Result DeviceContext::SetViewports(uint32_t count, const Viewport* viewports)
{
    if (count > ViewportSlotCount || (count > 0 && viewports == nullptr))
    {
        return Fail(Result::InvalidArgument, "viewport count out of range (0-16)");
    }
    Command c;
    c.type = CommandType::SetViewports;
    c.count = static_cast<uint16_t>(count);
    c.data = CopyArray(viewports, sizeof(Viewport) * count);
    return Emit(c);
}

Result DeviceContext::SetScissorRects(uint32_t count, const Rect* rects)
{
    if (count > ViewportSlotCount || (count > 0 && rects == nullptr))
    {
        return Fail(Result::InvalidArgument, "scissor count out of range (0-16)");
    }
    Command c;
    c.type = CommandType::SetScissorRects;
    c.count = static_cast<uint16_t>(count);
    c.data = CopyArray(rects, sizeof(Rect) * count);
    return Emit(c);
}

Result DeviceContext::SetBlendState(BlendState* state, const float blendFactor[4], uint32_t sampleMask)
{
    Retain(state);
    if (!deferred_)
    {
        boundRefs_[RefBlend] = RefOf(state);
    }
    Command c;
    c.type = CommandType::SetBlendState;
    c.object = state;
    c.a = sampleMask;
    for (int i = 0; i < 4; ++i)
    {
        // A missing blend factor means 1.0 in all four channels.
        c.f[i] = blendFactor != nullptr ? blendFactor[i] : 1.0f;
    }
    return Emit(c);
}

Result DeviceContext::SetDepthStencilState(DepthStencilState* state, uint32_t stencilRef)
{
    Retain(state);
    if (!deferred_)
    {
        boundRefs_[RefDepth] = RefOf(state);
    }
    Command c;
    c.type = CommandType::SetDepthStencilState;
    c.object = state;
    c.a = stencilRef;
    return Emit(c);
}

// Replaces the whole output set, not a range: color targets at or above count lose their
// reference, and so does the previous depth view. After binding four targets, a call with count 1
// clears entries 1 to 3. The depth view travels in c.object and the color views in c.data.
Result DeviceContext::SetRenderTargets(uint32_t count, RenderTargetView* const* views,
                                       DepthStencilView* depth)
{
    if (count > RenderTargetSlotCount)
    {
        return Fail(Result::InvalidArgument, "render target count out of range (0-8)");
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        RenderTargetView* view = views != nullptr ? views[i] : nullptr;
        Retain(view);
        if (!deferred_)
        {
            boundRefs_[RefRenderTargets + i] = RefOf(view);
        }
    }
    if (!deferred_)
    {
        // Without this, targets from an earlier and larger set would be kept alive although they
        // are no longer part of the current one.
        for (uint32_t i = count; i < RenderTargetSlotCount; ++i)
        {
            boundRefs_[RefRenderTargets + i].reset();
        }
        boundRefs_[RefDepthView] = RefOf(depth);
    }
    Retain(depth);
    Command c;
    c.type = CommandType::SetRenderTargets;
    c.count = static_cast<uint16_t>(count);
    c.object = depth;
    c.data = CopyArray(views, sizeof(RenderTargetView*) * count);
    return Emit(c);
}

Result DeviceContext::ClearRenderTargetView(RenderTargetView* view, const float color[4])
{
    if (view == nullptr || color == nullptr)
    {
        return Fail(Result::InvalidArgument, "clear of a null render-target view");
    }
    Retain(view);
    Command c;
    c.type = CommandType::ClearRenderTargetView;
    c.object = view;
    // Copies as many bytes as c.f holds. The [4] in the parameter is not enforced by the language,
    // so the caller must really supply that many floats.
    std::memcpy(c.f, color, sizeof(c.f));
    return Emit(c);
}

Result DeviceContext::ClearDepthStencilView(DepthStencilView* view, uint32_t clearFlags, float depth,
                                            uint8_t stencil)
{
    if (view == nullptr)
    {
        return Fail(Result::InvalidArgument, "clear of a null depth-stencil view");
    }
    Retain(view);
    Command c;
    c.type = CommandType::ClearDepthStencilView;
    c.object = view;
    c.a = clearFlags;
    c.b = stencil;
    c.f[0] = depth;
    return Emit(c);
}

// The draw and dispatch calls return nothing, so the Result of Emit is dropped and a failure on
// the immediate context shows up only through SetError.
void DeviceContext::Draw(uint32_t vertexCount, uint32_t startVertex)
{
    Command c;
    c.type = CommandType::Draw;
    c.a = vertexCount;
    c.b = startVertex;
    Emit(c);
}

void DeviceContext::DrawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex)
{
    Command c;
    c.type = CommandType::DrawIndexed;
    c.a = indexCount;
    c.b = startIndex;
    // The signed offset travels as its 32-bit pattern, so -4 becomes 0xFFFFFFFC and has to be cast
    // back to int32_t by whoever reads the command.
    c.c = static_cast<uint32_t>(baseVertex);
    Emit(c);
}

void DeviceContext::DrawInstanced(uint32_t vertexCountPerInstance, uint32_t instanceCount,
                                  uint32_t startVertex, uint32_t startInstance)
{
    Command c;
    c.type = CommandType::DrawInstanced;
    c.a = vertexCountPerInstance;
    c.b = instanceCount;
    c.c = startVertex;
    c.d = startInstance;
    Emit(c);
}

void DeviceContext::DrawIndexedInstanced(uint32_t indexCountPerInstance, uint32_t instanceCount,
                                         uint32_t startIndex, int32_t baseVertex, uint32_t startInstance)
{
    Command c;
    c.type = CommandType::DrawIndexedInstanced;
    c.a = indexCountPerInstance;
    c.b = instanceCount;
    c.c = startIndex;
    c.d = static_cast<uint32_t>(baseVertex);
    // Five arguments do not fit the four general fields a to d, so the first instance uses the
    // start field, which the binding calls use for their first slot.
    c.start = startInstance;
    Emit(c);
}

void DeviceContext::Dispatch(uint32_t x, uint32_t y, uint32_t z)
{
    Command c;
    c.type = CommandType::Dispatch;
    c.a = x;
    c.b = y;
    c.c = z;
    Emit(c);
}

// Gives the caller memory to read or write and notes it in mappings_ until Unmap. Dynamic
// resources get separate memory whose contents Unmap sends as an update, while staging resources
// expose their cpuData directly. Nothing is retained here, so the caller must keep the resource
// alive until Unmap.
Result DeviceContext::Map(Resource* resource, uint32_t subresource, MapType type, MappedSubresource* out)
{
    if (resource == nullptr || out == nullptr)
    {
        return Fail(Result::InvalidArgument, "map of a null resource");
    }
    *out = {};
    // The same subresource cannot be mapped twice at once, but different subresources of one
    // texture can be, each with its own entry.
    for (const Mapping& m : mappings_)
    {
        if (m.active && m.resource == resource && m.subresource == subresource)
        {
            return Fail(Result::InvalidCall, "subresource is already mapped");
        }
    }
    Usage usage;
    uint32_t cpuAccess;
    uint32_t size;
    uint32_t rowPitch = 0;
    uint32_t depthPitch = 0;
    uint32_t offset = 0;
    if (resource->Kind() == ObjectKind::Buffer)
    {
        const BufferDesc& desc = static_cast<Buffer*>(resource)->Desc();
        if (subresource != 0)
        {
            return Fail(Result::InvalidArgument, "buffers have one subresource");
        }
        usage = desc.usage;
        cpuAccess = desc.cpuAccessFlags;
        // A buffer counts as one single row, so both pitches equal its full size.
        size = rowPitch = depthPitch = desc.byteWidth;
    }
    else
    {
        auto* texture = static_cast<Texture*>(resource);
        const TextureDesc& desc = texture->Desc();
        if (subresource >= texture->SubresourceCount())
        {
            return Fail(Result::InvalidArgument, "subresource out of range");
        }
        usage = desc.usage;
        cpuAccess = desc.cpuAccessFlags;
        size = texture->SubresourceBytes(subresource);
        // Subresources run through all mips of one array element before the next element starts.
        // With 4 mip levels, subresource 6 is mip 6 % 4 = 2 of element 1.
        const uint32_t mip = subresource % desc.mipLevels;
        rowPitch = RowPitchOf(desc.format, texture->MipWidth(mip));
        depthPitch = rowPitch * RowCountOf(desc.format, texture->MipHeight(mip));
        offset = texture->SubresourceOffset(subresource);
    }

    // Each type other than Read counts as writing, so ReadWrite needs both CPU access flags.
    const bool wantsRead = type == MapType::Read || type == MapType::ReadWrite;
    const bool wantsWrite = type != MapType::Read;
    if ((wantsRead && (cpuAccess & CpuAccess::Read) == 0) ||
        (wantsWrite && (cpuAccess & CpuAccess::Write) == 0))
    {
        return Fail(Result::InvalidArgument, "map type needs CPU access the resource was not created with");
    }
    // Reuses an inactive entry before adding one, which also lets an immediate mapping reuse that
    // entry's scratch storage. The entry is marked active only at the very end, so the failure
    // returns below leave it free.
    Mapping* slot = nullptr;
    for (Mapping& m : mappings_)
    {
        if (!m.active)
        {
            slot = &m;
            break;
        }
    }
    if (slot == nullptr)
    {
        slot = &mappings_.emplace_back();
    }
    if (usage == Usage::Dynamic)
    {
        if (type != MapType::WriteDiscard && !(type == MapType::WriteNoOverwrite && !deferred_))
        {
            return Fail(Result::InvalidArgument, "dynamic resources map with write-discard");
        }
        if (deferred_)
        {
            // The memory comes from the list itself, so Unmap can record this pointer without
            // another copy. Neither this path nor the scratch one clears the bytes here, so
            // callers must not rely on what they find in them.
            slot->bytes = static_cast<uint8_t*>(list_->Allocate(size));
        }
        else
        {
            slot->scratch.resize(size);
            slot->bytes = slot->scratch.data();
        }
    }
    else if (usage == Usage::Staging)
    {
        if (deferred_)
        {
            return Fail(Result::InvalidCall, "staging resources map on the immediate context only");
        }
        if (!core_->IsOwnerThread())
        {
            return Fail(Result::WrongThread, "the immediate context belongs to the device's thread");
        }
        // Done before the pointer into cpuData is handed out. The offset selects the subresource
        // within that storage and stays 0 for buffers.
        core_->DrainPending();
        slot->bytes = resource->cpuData.data() + offset;
    }
    else
    {
        return Fail(Result::InvalidArgument, "only dynamic and staging resources can be mapped");
    }
    slot->resource = resource;
    slot->subresource = subresource;
    slot->size = size;
    slot->rowPitch = rowPitch;
    slot->depthPitch = depthPitch;
    slot->active = true;
    out->data = slot->bytes;
    out->rowPitch = rowPitch;
    out->depthPitch = depthPitch;
    return Result::Ok;
}

// Ends a mapping and, for a dynamic resource, emits the update that delivers the written bytes. A
// staging resource needs no command because the caller worked directly in its cpuData.
Result DeviceContext::Unmap(Resource* resource, uint32_t subresource)
{
    for (Mapping& m : mappings_)
    {
        if (!m.active || m.resource != resource || m.subresource != subresource)
        {
            continue;
        }
        // Cleared before Emit, so the mapping is over even if Emit fails, and a second Unmap then
        // reports an invalid call. The bytes remain usable for the update because they live in the
        // entry's scratch storage or in the list.
        m.active = false;
        const bool dynamic = resource->Kind() == ObjectKind::Buffer
                                 ? static_cast<Buffer*>(resource)->Desc().usage == Usage::Dynamic
                                 : static_cast<Texture*>(resource)->Desc().usage == Usage::Dynamic;
        if (dynamic)
        {
            Retain(resource);
            Command c;
            c.type = resource->Kind() == ObjectKind::Buffer ? CommandType::UpdateBuffer
                                                            : CommandType::UpdateTexture;
            c.object = resource;
            c.a = resource->Kind() == ObjectKind::Buffer ? 0 : subresource;
            // The b field depends on the command type: the byte count for a buffer, the row pitch
            // for a texture.
            c.b = resource->Kind() == ObjectKind::Buffer ? m.size : m.rowPitch;
            c.c = m.depthPitch;
            c.d = 1;  // discard: the whole previous contents go
            c.data = m.bytes;
            return Emit(c);
        }
        return Result::Ok;
    }
    return Fail(Result::InvalidCall, "unmap of a subresource that is not mapped");
}

// One-step form of Map and Unmap for dynamic buffers, sending only the given bytes. Writing 64
// bytes to a 256-byte buffer sends 64, where a mapping would send all 256. Null data is accepted
// only together with a size of zero.
Result DeviceContext::WriteDiscard(Buffer* buffer, const void* data, uint32_t size)
{
    if (buffer == nullptr || (data == nullptr && size != 0))
    {
        return Fail(Result::InvalidArgument, "write of a null buffer or from null data");
    }
    const BufferDesc& desc = buffer->Desc();
    if (desc.usage != Usage::Dynamic || (desc.cpuAccessFlags & CpuAccess::Write) == 0)
    {
        return Fail(Result::InvalidArgument,
                    "only dynamic buffers with CPU write access take a discarding write");
    }
    if (size > desc.byteWidth)
    {
        return Fail(Result::InvalidArgument, "write beyond the end of the buffer");
    }
    // A discarding write during an open mapping would be replaced when Unmap sends the mapped
    // bytes, so it is refused. The subresource is not compared since buffers have just one.
    for (const Mapping& m : mappings_)
    {
        if (m.active && m.resource == buffer)
        {
            return Fail(Result::InvalidCall, "the buffer is mapped");
        }
    }
    Retain(buffer);
    Command c;
    c.type = CommandType::UpdateBuffer;
    c.object = buffer;
    c.a = 0;
    c.b = size;
    c.d = 1;  // discard: the whole previous contents go
    c.data = CopyArray(data, size);
    return Emit(c);
}

// Replaces one whole subresource of a default-usage resource. For a buffer, data must hold the
// full byteWidth and both pitches are ignored; for a texture, the pitches describe the caller's
// layout and may include padding.
Result DeviceContext::UpdateSubresource(Resource* resource, uint32_t subresource, const void* data,
                                        uint32_t rowPitch, uint32_t depthPitch)
{
    if (resource == nullptr || data == nullptr)
    {
        return Fail(Result::InvalidArgument, "update of a null resource or from null data");
    }
    Command c;
    c.object = resource;
    if (resource->Kind() == ObjectKind::Buffer)
    {
        const BufferDesc& desc = static_cast<Buffer*>(resource)->Desc();
        if (desc.usage != Usage::Default || subresource != 0)
        {
            return Fail(Result::InvalidArgument, "only default-usage resources take UpdateSubresource");
        }
        c.type = CommandType::UpdateBuffer;
        c.b = desc.byteWidth;
        c.data = CopyArray(data, desc.byteWidth);
    }
    else
    {
        auto* texture = static_cast<Texture*>(resource);
        if (texture->Desc().usage != Usage::Default || subresource >= texture->SubresourceCount())
        {
            return Fail(Result::InvalidArgument, "only default-usage resources take UpdateSubresource");
        }
        const TextureDesc& desc = texture->Desc();
        const uint32_t mip = subresource % desc.mipLevels;
        const uint32_t rows = RowCountOf(desc.format, texture->MipHeight(mip));
        const uint32_t depth = texture->MipDepth(mip);
        const uint32_t tight = RowPitchOf(desc.format, texture->MipWidth(mip));
        // The depth pitch is checked only when there is more than one slice, so callers with flat
        // textures may pass 0 for it.
        if (rowPitch < tight || (depth > 1 && depthPitch < rowPitch * rows))
        {
            return Fail(Result::InvalidArgument, "row or depth pitch smaller than the subresource");
        }
        c.type = CommandType::UpdateTexture;
        c.a = subresource;
        c.b = rowPitch;
        // A single slice gets its depth pitch computed instead of taken from the caller. With a
        // row pitch of 320 and 64 rows that is 20480 bytes, even if the tight pitch is just 256.
        c.c = depth > 1 ? depthPitch : rowPitch * rows;
        // The cast makes the product 64-bit where size_t is, instead of wrapping at 32 bits. A
        // deferred copy reads every slice at full depth pitch, so data must cover the padding as
        // well.
        c.data = CopyArray(data, static_cast<size_t>(c.c) * depth);
    }
    Retain(resource);
    return Emit(c);
}

// Copies a whole resource, so both sides must match in kind and shape. Textures may differ in
// format as long as the bits per pixel agree.
Result DeviceContext::CopyResource(Resource* destination, Resource* source)
{
    if (destination == nullptr || source == nullptr || destination == source ||
        destination->Kind() != source->Kind())
    {
        return Fail(Result::InvalidArgument, "copy needs two different resources of one kind");
    }
    if (destination->Kind() == ObjectKind::Buffer)
    {
        if (static_cast<Buffer*>(destination)->Desc().byteWidth !=
            static_cast<Buffer*>(source)->Desc().byteWidth)
        {
            return Fail(Result::InvalidArgument, "copy between buffers of different sizes");
        }
    }
    else
    {
        const TextureDesc& d = static_cast<Texture*>(destination)->Desc();
        const TextureDesc& s = static_cast<Texture*>(source)->Desc();
        if (d.dimension != s.dimension || d.width != s.width || d.height != s.height || d.depth != s.depth ||
            d.mipLevels != s.mipLevels || d.arraySize != s.arraySize ||
            GetFormatInfo(d.format).bitsPerPixel != GetFormatInfo(s.format).bitsPerPixel)
        {
            return Fail(Result::InvalidArgument, "copy between textures of different shapes");
        }
    }
    const Usage destinationUsage = destination->Kind() == ObjectKind::Buffer
                                       ? static_cast<Buffer*>(destination)->Desc().usage
                                       : static_cast<Texture*>(destination)->Desc().usage;
    if (destinationUsage == Usage::Immutable)
    {
        return Fail(Result::InvalidArgument, "copy into an immutable resource");
    }
    Retain(destination);
    Retain(source);
    Command c;
    c.type = CommandType::CopyResource;
    c.object = destination;
    // Here the data field carries the source object itself rather than an array, so CopyArray is
    // not involved and the Retain above covers its lifetime in a list.
    c.data = source;
    return Emit(c);
}

Result DeviceContext::GenerateMips(ShaderResourceView* view)
{
    if (view == nullptr || view->GetTexture() == nullptr)
    {
        return Fail(Result::InvalidArgument, "mip generation needs a texture view");
    }
    Retain(view);
    Command c;
    c.type = CommandType::GenerateMips;
    c.object = view;
    return Emit(c);
}

// Sends the length along with the characters because a string_view need not end in a zero. A
// deferred context also counts open groups so that EndEvent and FinishCommandList can keep the
// list balanced.
void DeviceContext::BeginEvent(std::string_view name)
{
    Command c;
    c.type = CommandType::BeginEvent;
    c.a = static_cast<uint32_t>(name.size());
    c.data = CopyArray(name.data(), name.size());
    if (deferred_)
    {
        ++openEvents_;
    }
    Emit(c);
}

void DeviceContext::EndEvent()
{
    if (deferred_)
    {
        if (openEvents_ == 0)
        {
            return;  // an end without a begin in this list: nothing to close
        }
        --openEvents_;
    }
    Command c;
    c.type = CommandType::EndEvent;
    Emit(c);
}

void DeviceContext::SetMarker(std::string_view name)
{
    Command c;
    c.type = CommandType::SetMarker;
    c.a = static_cast<uint32_t>(name.size());
    c.data = CopyArray(name.data(), name.size());
    Emit(c);
}

// The references are dropped together with the state they belong to; a deferred context has none
// to drop and just records the command.
void DeviceContext::ClearState()
{
    if (!deferred_)
    {
        for (auto& ref : boundRefs_)
        {
            ref.reset();
        }
    }
    Command c;
    c.type = CommandType::ClearState;
    Emit(c);
}

// Does nothing, and reports nothing, on a deferred context, on another thread or once the backend
// is gone.
void DeviceContext::Flush()
{
    if (!deferred_ && core_->IsOwnerThread() && core_->backend != nullptr)
    {
        core_->DrainPending();
        core_->backend->Flush();
    }
}

// Passes ownership of the recorded list to the caller and leaves the context ready to record
// again. An open mapping blocks this because its memory belongs to the list being handed out and
// its update has not been recorded yet.
Result DeviceContext::FinishCommandList(std::unique_ptr<CommandList>* out)
{
    if (!deferred_ || out == nullptr)
    {
        return Fail(Result::InvalidCall, "only deferred contexts finish command lists");
    }
    for (const Mapping& m : mappings_)
    {
        if (m.active)
        {
            return Fail(Result::InvalidCall, "a resource is still mapped");
        }
    }
    // Groups left open would unbalance whoever executes the list: close them here.
    while (openEvents_ > 0)
    {
        // Each call records one end command and lowers openEvents_, which is what ends the loop.
        EndEvent();
    }
    // Must be read before the move empties list_. It sizes the replacement on the guess that the
    // next recording will be about as long.
    const size_t recorded = list_->commands_.size();
    *out = std::move(list_);
    // list_ must never stay null on a deferred context, since Emit and CopyArray use it unchecked.
    // Moving from spare_ empties it, so one recycled list is used once.
    if (spare_)
    {
        list_ = std::move(spare_);
    }
    else
    {
        list_ = std::make_unique<CommandList>();
        list_->commands_.reserve(recorded);
    }
    return Result::Ok;
}

// Takes back a list the caller has finished with and resets it for reuse. On an immediate context
// the list is simply destroyed.
void DeviceContext::RecycleCommandList(std::unique_ptr<CommandList> list)
{
    if (!deferred_ || !list)
    {
        return;
    }
    list->Reset();
    // An empty command array alone does not prove the list is untouched: Map takes memory from it
    // before Unmap records anything, and replacing the list then would leave the caller with a
    // dangling pointer.
    if (list_->commands_.empty() && list_->arenaBytes_ == 0)
    {
        list_ = std::move(list);  // nothing recorded yet: record straight into the recycled memory
    }
    else
    {
        // There is room for one spare, so a list already waiting here is destroyed and replaced.
        spare_ = std::move(list);
    }
}

// Replays a recorded list synchronously. The list is only read and stays with the caller, and the
// checks come first so that a refused call leaves the backend untouched.
Result DeviceContext::ExecuteCommandList(const CommandList& list, bool restoreState)
{
    if (deferred_)
    {
        return Fail(Result::InvalidCall, "command lists execute on the immediate context");
    }
    if (!core_->IsOwnerThread())
    {
        return Fail(Result::WrongThread, "the immediate context belongs to the device's thread");
    }
    if (core_->backend == nullptr)
    {
        return Fail(Result::DeviceLost, "device is shut down");
    }
    core_->DrainPending();
    Backend& backend = *core_->backend;
    if (restoreState)
    {
        // Has to precede the ResetState below, or the saved state would be the reset one instead
        // of the caller's.
        backend.SaveState();
    }
    // Remembers how many groups were open before the list ran, so that only those the list left
    // open are closed afterwards. With a depth of 2 before and 3 after, one group is closed.
    const uint32_t depth = backend.AnnotationDepth();
    // The list starts from reset state, so it has to set all the bindings it needs and does not
    // inherit those of the immediate context.
    backend.ResetState();
    backend.Execute(list.Commands().data(), list.Commands().size());
    backend.CloseOpenAnnotations(depth);
    if (restoreState)
    {
        // boundRefs_ was not touched during the replay, so it still matches the state being
        // restored.
        backend.RestoreState();
    }
    else
    {
        // Without a restore, the list's bindings must not outlast it in the backend, and the
        // immediate context's own references go too because nothing they stand for is bound any
        // more.
        backend.ResetState();
        for (auto& ref : boundRefs_)
        {
            ref.reset();
        }
    }
    return Result::Ok;
}

}  // namespace Kiv::Gpu
