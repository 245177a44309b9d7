/*
 * Replays recorded commands against GL. State commands store their arguments in state_ and set
 * bits in dirty_; draws and dispatches then call PrepareDraw or PrepareDispatch and are skipped
 * when these return false. Clears and Present change GL state directly, so they set dirty bits for
 * what they disturbed. Staging resources live in cpuData and are read and written as plain memory,
 * while the others are reached through their GL names. When pass times are collected, Execute
 * takes a slower path that waits for the GPU around the timed commands.
 */
#include <glad/gl.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <string_view>

#include "platform/gpu/DeviceCore.h"
#include "platform/gpu/FormatTable.h"
#include "platform/gpu/GlBackend.h"
#include "platform/gpu/GlBackendDetail.h"
#include "platform/gpu/GlContext.h"
#include "platform/gpu/Resources.h"
#include "platform/gpu/Shader.h"
#include "platform/gpu/Views.h"

// Command execution: replaying recorded commands, buffer and texture writes, copies, clears, read-back
// and present.
namespace Kiv::Gpu
{

using namespace GlDetail;

namespace
{

// Annotation texts longer than this are cut for GL (which refuses messages beyond its own limit); the
// in-memory trace keeps them whole.
constexpr uint32_t MaxAnnotationLength = 255;

}  // namespace

// Feeds made-up EndEvent commands through ExecuteOne, so the depth counter, the GL debug groups
// and the trace stay in step. At depth 3 with depthToKeep 1, two events are closed.
void GlBackend::CloseOpenAnnotations(uint32_t depthToKeep)
{
    while (annotationDepth_ > depthToKeep)
    {
        Command c;
        c.type = CommandType::EndEvent;
        ExecuteOne(c);
    }
}

// Hands queued GL work to the driver without waiting for it to finish, unlike the glFinish used
// for timing.
void GlBackend::Flush()
{
    glFlush();
}

void GlBackend::Execute(const Command* commands, size_t count)
{
    // The choice is made once per batch, so normal replay pays nothing per command for the timing
    // support.
    if (core_->passTimes != nullptr)
    {
        ExecuteTimed(commands, count);
    }
    else
    {
        for (size_t i = 0; i < count; ++i)
        {
            ExecuteOne(commands[i]);
        }
    }
    // Counts the whole batch, including draws that were skipped.
    core_->stats.commandsExecuted += count;
}

// Returns the label under which a command is timed, or a view with null data for commands that are
// not timed. For draws and dispatches the view points into timedMarker_, so it must be used before
// that string is next assigned.
std::string_view GlBackend::TimedKind(const Command& c)
{
    switch (c.type)
    {
        case CommandType::ClearRenderTargetView:
        case CommandType::ClearDepthStencilView:
            return "clear";
        case CommandType::Draw:
        case CommandType::DrawInstanced:
        case CommandType::DrawIndexed:
        case CommandType::DrawIndexedInstanced:
        case CommandType::Dispatch:
            return timedMarker_;
        case CommandType::UpdateBuffer:
            return "buffer upload";
        case CommandType::UpdateTexture:
            return "texture upload";
        case CommandType::CopyResource:
            return "copy";
        case CommandType::GenerateMips:
            return "mip generation";
        default:
            return {};
    }
}

// Waits for earlier GL work first, so that its cost is not charged to the operation about to be
// timed. The processor clock covers all threads of the process, so its time can exceed the elapsed
// time.
GlBackend::TimedStart GlBackend::StartTiming()
{
    glFinish();
    timespec processor{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &processor);
    return {std::chrono::steady_clock::now(), processor};
}

void GlBackend::AddPassTime(std::string_view kind, const TimedStart& start, uint64_t vertices)
{
    // GL calls return before the GPU is done; without this wait the time would cover little more
    // than queueing the work.
    glFinish();
    const double milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start.wall).count();
    timespec processor{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &processor);
    // The nanosecond difference may be negative and the seconds make up for it: from 1 s
    // 900,000,000 ns to 2 s 100,000,000 ns gives 1000 - 800 = 200 ms.
    const double processorMilliseconds =
        static_cast<double>(processor.tv_sec - start.processor.tv_sec) * 1000.0 +
        static_cast<double>(processor.tv_nsec - start.processor.tv_nsec) / 1.0e6;
    // The key joins the innermost open annotation and the kind, for example "(frame) / clear"
    // outside any annotation. Operations with the same key add up in one entry.
    std::string key = timedAnnotations_.empty() ? std::string("(frame)") : timedAnnotations_.back();
    key += " / ";
    key += kind;
    PassTime& time = (*core_->passTimes)[key];
    time.milliseconds += milliseconds;
    time.processorMilliseconds += processorMilliseconds;
    ++time.operations;
    time.vertices += vertices;
}

// Does the work of the plain loop in Execute, but also follows annotations and markers to name the
// passes. Begin, end and marker commands update the names first and are then executed like the
// rest.
void GlBackend::ExecuteTimed(const Command* commands, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        const Command& c = commands[i];
        if (c.type == CommandType::BeginEvent)
        {
            // The text comes with its length in c.a, so it is not read up to a terminator.
            timedAnnotations_.emplace_back(static_cast<const char*>(c.data), c.a);
        }
        else if (c.type == CommandType::EndEvent && !timedAnnotations_.empty())
        {
            timedAnnotations_.pop_back();
        }
        else if (c.type == CommandType::SetMarker)
        {
            // A pipeline's marker is "Set PSO: " and its name; the markers of its parts ("Set Blend State",
            // ...) follow it and name no pass.
            constexpr std::string_view pipelinePrefix = "Set PSO: ";
            const std::string_view marker(static_cast<const char*>(c.data), c.a);
            // "Set PSO: Sky" makes the label "Sky", a following "Set Blend State" leaves it alone,
            // and a marker such as "Shadows" replaces it.
            if (marker.starts_with(pipelinePrefix))
            {
                timedMarker_.assign(marker.substr(pipelinePrefix.size()));
            }
            else if (!marker.starts_with("Set "))
            {
                timedMarker_.assign(marker);
            }
        }
        const std::string_view kind = TimedKind(c);
        // Tests the pointer and not empty(): before the first marker timedMarker_ is empty but its
        // data is not null, and such draws must still be timed. Untimed commands run without the
        // two glFinish calls.
        if (kind.data() == nullptr)
        {
            ExecuteOne(c);
            continue;
        }
        const TimedStart start = StartTiming();
        ExecuteOne(c);
        // Vertices drawn (indices for indexed draws), times the instances.
        uint64_t vertices = 0;
        if (c.type == CommandType::Draw || c.type == CommandType::DrawIndexed)
        {
            vertices = c.a;
        }
        else if (c.type == CommandType::DrawInstanced || c.type == CommandType::DrawIndexedInstanced)
        {
            // Widened before multiplying, since 100,000 vertices times 50,000 instances is
            // 5,000,000,000 and would overflow 32 bits.
            vertices = static_cast<uint64_t>(c.a) * c.b;
        }
        AddPassTime(kind, start, vertices);
    }
}

// The fields a to d, start, count, data and object mean different things for different command
// types, so each case has to match what was recorded. Most state cases make no GL call: a later
// draw picks up the stored values, and setting a state twice before it costs little.
void GlBackend::ExecuteOne(const Command& c)
{
    switch (c.type)
    {
        case CommandType::SetInputLayout:
            state_.layout = static_cast<InputLayout*>(c.object);
            dirty_ |= DirtyInput;
            break;
        case CommandType::SetTopology:
            // Needs no dirty bit, because the draw case reads the topology from state_ each time.
            state_.topology = static_cast<PrimitiveTopology>(c.a);
            break;
        case CommandType::SetVertexBuffers:
        {
            const auto* bindings = static_cast<const VertexBufferBinding*>(c.data);
            for (uint32_t i = 0; i < c.count; ++i)
            {
                // Slots outside start to start + count - 1 keep their bindings. The range must fit
                // the state's slot array.
                state_.vertexBuffers[c.start + i] = bindings[i];
            }
            dirty_ |= DirtyInput;
            break;
        }
        case CommandType::SetIndexBuffer:
            state_.indexBuffer = static_cast<Buffer*>(c.object);
            state_.indexFormat = static_cast<Format>(c.a);
            state_.indexOffset = c.b;
            dirty_ |= DirtyInput;
            break;
        case CommandType::SetShader:
            state_.stages[c.stage].shader = static_cast<Shader*>(c.object);
            // Marks the shader combination as well as the stage, so the stage's resources are
            // looked at again with the new shader.
            dirty_ |= DirtyShaders | StageBit(c.stage);
            break;
        case CommandType::SetConstantBuffers:
        {
            auto* const* buffers = static_cast<Buffer* const*>(c.data);
            for (uint32_t i = 0; i < c.count; ++i)
            {
                // A null array unbinds the whole range. The resource, sampler and unordered access
                // cases follow the same rule.
                state_.stages[c.stage].constantBuffers[c.start + i] =
                    buffers != nullptr ? buffers[i] : nullptr;
            }
            dirty_ |= StageBit(c.stage);
            break;
        }
        case CommandType::SetShaderResources:
        {
            auto* const* views = static_cast<ShaderResourceView* const*>(c.data);
            for (uint32_t i = 0; i < c.count; ++i)
            {
                state_.stages[c.stage].resources[c.start + i] = views != nullptr ? views[i] : nullptr;
            }
            dirty_ |= StageBit(c.stage);
            break;
        }
        case CommandType::SetSamplers:
        {
            auto* const* samplers = static_cast<Sampler* const*>(c.data);
            for (uint32_t i = 0; i < c.count; ++i)
            {
                state_.stages[c.stage].samplers[c.start + i] = samplers != nullptr ? samplers[i] : nullptr;
            }
            dirty_ |= StageBit(c.stage);
            break;
        }
        case CommandType::SetUnorderedAccessViews:
        {
            auto* const* views = static_cast<UnorderedAccessView* const*>(c.data);
            for (uint32_t i = 0; i < c.count; ++i)
            {
                state_.uavs[c.start + i] = views != nullptr ? views[i] : nullptr;
            }
            dirty_ |= DirtyUavs;
            break;
        }
        case CommandType::SetRasterizerState:
            state_.rasterizer = static_cast<RasterizerState*>(c.object);
            dirty_ |= DirtyRasterizer;
            break;
        case CommandType::SetViewports:
            state_.viewportCount = c.count;
            // Replaces the list from slot 0 on, with the new count telling how many entries are
            // valid. The count must not exceed the size of the array in state_.
            std::memcpy(state_.viewports.data(), c.data, sizeof(Viewport) * c.count);
            dirty_ |= DirtyViewports;
            break;
        case CommandType::SetScissorRects:
            state_.scissorCount = c.count;
            std::memcpy(state_.scissors.data(), c.data, sizeof(Rect) * c.count);
            dirty_ |= DirtyScissors;
            break;
        case CommandType::SetBlendState:
            state_.blend = static_cast<BlendState*>(c.object);
            // Factor and sample mask arrive with the state object and share its dirty bit, so
            // changing just one of them also marks blending for an update.
            std::memcpy(state_.blendFactor, c.f, sizeof(c.f));
            state_.sampleMask = c.a;
            dirty_ |= DirtyBlend;
            break;
        case CommandType::SetDepthStencilState:
            state_.depthStencil = static_cast<DepthStencilState*>(c.object);
            state_.stencilRef = c.a;
            dirty_ |= DirtyDepth;
            break;
        case CommandType::SetRenderTargets:
        {
            auto* const* views = static_cast<RenderTargetView* const*>(c.data);
            // Unlike the range-based bindings, this replaces the complete set: after binding one
            // target, slots 1 and up are null and not left over from an earlier pass.
            state_.renderTargets.fill(nullptr);
            for (uint32_t i = 0; i < c.count; ++i)
            {
                state_.renderTargets[i] = views != nullptr ? views[i] : nullptr;
            }
            state_.renderTargetCount = c.count;
            state_.depthView = static_cast<DepthStencilView*>(c.object);
            dirty_ |= DirtyTargets;
            break;
        }
        case CommandType::ClearRenderTargetView:
            ClearRenderTarget(*static_cast<RenderTargetView*>(c.object), c.f);
            break;
        case CommandType::ClearDepthStencilView:
            ClearDepthStencil(*static_cast<DepthStencilView*>(c.object), c.a, c.f[0], c.b);
            break;
        case CommandType::Draw:
        case CommandType::DrawInstanced:
        case CommandType::DrawIndexed:
        case CommandType::DrawIndexedInstanced:
        {
            // Must come before the GL draw call. When it returns false the draw is dropped and
            // counted as skipped, and replay goes on.
            if (!PrepareDraw())
            {
                ++core_->stats.skippedDraws;
                break;
            }
            ++core_->stats.draws;
            const GLenum mode = TopologyOf(state_.topology);
            if (c.type == CommandType::Draw)
            {
                glDrawArrays(mode, static_cast<GLint>(c.b), static_cast<GLsizei>(c.a));
            }
            else if (c.type == CommandType::DrawInstanced)
            {
                // Here c is the first vertex and d the first instance, while a plain Draw has its
                // first vertex in b.
                glDrawArraysInstancedBaseInstance(mode, static_cast<GLint>(c.c), static_cast<GLsizei>(c.a),
                                                  static_cast<GLsizei>(c.b), c.d);
            }
            else
            {
                // Any index format other than R32_Uint is read as 16-bit indices.
                const bool wide = state_.indexFormat == Format::R32_Uint;
                const GLenum type = wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
                // DrawIndexed holds its first index in b; the instanced form has the instance
                // count there and the first index in c.
                const uintptr_t first = c.type == CommandType::DrawIndexed ? c.b : c.c;
                // GL takes a byte offset into the bound index buffer, passed as a pointer. With
                // indexOffset 64, first index 10 and 16-bit indices it is 64 + 10 * 2 = 84.
                const auto* offset =
                    reinterpret_cast<const void*>(state_.indexOffset + first * (wide ? 4u : 2u));
                if (c.type == CommandType::DrawIndexed)
                {
                    glDrawElementsBaseVertex(mode, static_cast<GLsizei>(c.a), type, offset,
                                             static_cast<GLint>(c.c));
                }
                else
                {
                    // The base vertex in d is cast to a signed value, as it may be negative. The
                    // first instance travels in start because a to d are already used.
                    glDrawElementsInstancedBaseVertexBaseInstance(mode, static_cast<GLsizei>(c.a), type,
                                                                  offset, static_cast<GLsizei>(c.b),
                                                                  static_cast<GLint>(c.d), c.start);
                }
            }
            break;
        }
        case CommandType::Dispatch:
            if (!PrepareDispatch())
            {
                ++core_->stats.skippedDraws;
                break;
            }
            ++core_->stats.dispatches;
            // The arguments are numbers of work groups, not of threads.
            glDispatchCompute(c.a, c.b, c.c);
            // What a compute shader wrote is read next by draws, samples, copies or clears.
            glMemoryBarrier(GL_SHADER_IMAGE_ACCESS_BARRIER_BIT | GL_TEXTURE_FETCH_BARRIER_BIT |
                            GL_FRAMEBUFFER_BARRIER_BIT | GL_TEXTURE_UPDATE_BARRIER_BIT |
                            GL_UNIFORM_BARRIER_BIT);
            break;
        case CommandType::UpdateBuffer:
            UpdateBuffer(*static_cast<Buffer*>(c.object), c.a, c.b, c.data, c.d != 0);
            break;
        case CommandType::UpdateTexture:
        {
            auto& texture = *static_cast<Texture*>(c.object);
            UploadSubresource(texture, c.a, static_cast<const uint8_t*>(c.data), c.b, c.c);
            break;
        }
        case CommandType::CopyResource:
            // The source travels in the data pointer as an Object. It has to be cast to Object
            // first and then down to Resource, since a direct cast from void* would skip any
            // pointer adjustment between the two.
            CopyResource(*static_cast<Resource*>(c.object),
                         *static_cast<Resource*>(static_cast<Object*>(const_cast<void*>(c.data))));
            break;
        case CommandType::GenerateMips:
        {
            auto* view = static_cast<ShaderResourceView*>(c.object);
            // A view with its own GL name limits the work to the levels and layers it covers. A
            // name of 0 means the view has none, and the whole texture is used.
            glGenerateTextureMipmap(view->backendName != 0 ? view->backendName
                                                           : view->GetTexture()->backendName);
            break;
        }
        case CommandType::BeginEvent:
            // Groups are pushed only while the depth is below 64, but deeper events are still
            // counted, so their ends can be matched.
            if (annotationDepth_ < 64)
            {
                glPushDebugGroup(GL_DEBUG_SOURCE_APPLICATION, 0,
                                 static_cast<GLsizei>(std::min(c.a, MaxAnnotationLength)),
                                 static_cast<const char*>(c.data));
            }
            ++annotationDepth_;
            if (core_->traceEnabled)
            {
                // The string is built only while tracing, which spares an allocation per event
                // otherwise.
                core_->Note("begin " + std::string(static_cast<const char*>(c.data), c.a));
            }
            break;
        case CommandType::EndEvent:
            if (annotationDepth_ == 0)
            {
                break;  // unbalanced end: nothing is open
            }
            // Lowered before the test below, so it sees the depth the matching begin saw. A begin
            // at depth 64 pushed no group; its end brings the depth from 65 back to 64 and pops
            // none.
            --annotationDepth_;
            if (annotationDepth_ < 64)
            {
                glPopDebugGroup();
            }
            core_->Note("end");
            break;
        case CommandType::SetMarker:
            // The length is passed explicitly, so the cut text needs no terminator.
            glDebugMessageInsert(
                GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_MARKER, 0, GL_DEBUG_SEVERITY_NOTIFICATION,
                static_cast<GLsizei>(std::min(c.a, MaxAnnotationLength)), static_cast<const char*>(c.data));
            if (core_->traceEnabled)
            {
                core_->Note("marker " + std::string(static_cast<const char*>(c.data), c.a));
            }
            break;
        case CommandType::ClearState:
            ResetState();
            break;
    }
}

// Chooses between replacing the GL storage and writing into it. glNamedBufferData works only on
// buffers whose storage is mutable, so buffers updated with discard must not be created with
// immutable storage.
void GlBackend::UpdateBuffer(Buffer& buffer, uint32_t offset, uint32_t size, const void* data, bool discard)
{
    // Staging buffers have their contents in cpuData, so no GL call is involved. Offset plus size
    // must stay within that memory.
    if (buffer.Desc().usage == Usage::Staging)
    {
        std::memcpy(buffer.cpuData.data() + offset, data, size);
        return;
    }
    if (discard && offset == 0 && size == buffer.Desc().byteWidth)
    {
        // Orphan and refill: draws already issued keep reading the previous contents.
        glNamedBufferData(buffer.backendName, size, data, GL_STREAM_DRAW);
    }
    else if (discard && offset == 0 && (buffer.Desc().bindFlags & BindFlags::ConstantBuffer) == 0)
    {
        // A discard that fills a prefix of a vertex or index buffer: draws read only what was written (the
        // rest is undefined after a discard), so fresh storage of that size serves, without clearing a
        // large buffer for every small write.
        glNamedBufferData(buffer.backendName, size, data, GL_STREAM_DRAW);
    }
    else if (discard && offset == 0)
    {
        // A constant buffer keeps its whole size, as the blocks bound to it expect.
        glNamedBufferData(buffer.backendName, buffer.Desc().byteWidth, nullptr, GL_STREAM_DRAW);
        // For a 256-byte buffer and a 64-byte write, the new storage has 256 bytes, of which the
        // first 64 are filled and the rest are undefined.
        glNamedBufferSubData(buffer.backendName, 0, size, data);
    }
    else
    {
        // Also taken by a discard with a non-zero offset. The bytes outside the range survive, and
        // GL keeps the order with earlier draws, which may make the driver wait or copy.
        glNamedBufferSubData(buffer.backendName, offset, size, data);
    }
}

// Copies a whole resource in one of four ways, depending on which side is staging memory. Only the
// destination's kind is checked, so the source must be of the same kind.
void GlBackend::CopyResource(Resource& destination, Resource& source)
{
    if (destination.Kind() == ObjectKind::Buffer)
    {
        auto& dst = static_cast<Buffer&>(destination);
        auto& src = static_cast<Buffer&>(source);
        // The destination decides the size, so the source must hold at least that many bytes.
        const uint32_t size = dst.Desc().byteWidth;
        const bool dstCpu = dst.Desc().usage == Usage::Staging;
        const bool srcCpu = src.Desc().usage == Usage::Staging;
        if (dstCpu && srcCpu)
        {
            dst.cpuData = src.cpuData;
        }
        else if (dstCpu)
        {
            // Blocks until the GPU has finished the writes to the source.
            glGetNamedBufferSubData(src.backendName, 0, size, dst.cpuData.data());
        }
        else if (srcCpu)
        {
            glNamedBufferSubData(dst.backendName, 0, size, src.cpuData.data());
        }
        else
        {
            glCopyNamedBufferSubData(src.backendName, dst.backendName, 0, 0, size);
        }
        return;
    }
    auto& dst = static_cast<Texture&>(destination);
    auto& src = static_cast<Texture&>(source);
    const bool dstCpu = dst.Desc().usage == Usage::Staging;
    const bool srcCpu = src.Desc().usage == Usage::Staging;
    // Source and destination must share one layout of levels and layers, because the same index is
    // used on both sides. It runs through the levels of a slice first: with 4 levels, index 6 is
    // level 2 of slice 1.
    for (uint32_t sub = 0; sub < dst.SubresourceCount(); ++sub)
    {
        const uint32_t mip = sub % dst.Desc().mipLevels;
        const uint32_t offset = dst.SubresourceOffset(sub);
        const uint32_t pitch = RowPitchOf(dst.Desc().format, dst.MipWidth(mip));
        if (dstCpu && srcCpu)
        {
            // cpuData holds all subresources, so one assignment copies everything and the loop can
            // stop.
            dst.cpuData = src.cpuData;
            break;
        }
        if (dstCpu)
        {
            std::vector<uint8_t> bytes;
            // The read-back goes through a temporary buffer. The smaller of the two sizes bounds
            // the copy into the destination's memory.
            ReadTexture(src, sub, &bytes);
            std::memcpy(dst.cpuData.data() + offset, bytes.data(),
                        std::min<size_t>(bytes.size(), dst.SubresourceBytes(sub)));
        }
        else if (srcCpu)
        {
            // Offset and pitch come from the destination but address the source's memory, which is
            // correct only when format and size agree. The last argument is the byte size of one
            // depth slice, the row pitch times the number of rows.
            UploadSubresource(dst, sub, src.cpuData.data() + offset, pitch,
                              pitch * RowCountOf(dst.Desc().format, dst.MipHeight(mip)));
        }
        else
        {
            const GLenum srcTarget = TargetOf(NaturalDimension(src));
            const GLenum dstTarget = TargetOf(NaturalDimension(dst));
            const uint32_t slice = sub / dst.Desc().mipLevels;
            // Copies raw texel data without conversion, so the two formats must be compatible in
            // GL. Cube faces are selected through the z offset like array layers, and the depth
            // argument takes in all slices of a 3D level.
            glCopyImageSubData(src.backendName, srcTarget, static_cast<GLint>(mip), 0, 0,
                               static_cast<GLint>(slice), dst.backendName, dstTarget, static_cast<GLint>(mip),
                               0, 0, static_cast<GLint>(slice), dst.MipWidth(mip), dst.MipHeight(mip),
                               dst.MipDepth(mip));
        }
    }
}

void GlBackend::ClearRenderTarget(RenderTargetView& view, const float color[4])
{
    // Clears ignore the scissor and the write masks, as in Direct3D.
    glDisable(GL_SCISSOR_TEST);
    // The clears below address draw buffer 0 of the view's own framebuffer, so the mask of that
    // buffer is the one that matters.
    glColorMaski(0, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // GL no longer matches state_ here. Without these bits the next draw could run with the
    // scissor test off or with all channels writable.
    dirty_ |= DirtyRasterizer | DirtyBlend;
    const FormatInfo& info = GetFormatInfo(view.Desc().format);
    // Integer formats need the integer clear calls, as a float clear of an integer buffer has
    // undefined results. The casts drop the fraction, so 2.7 becomes 2.
    if (info.kind == FormatKind::Uint)
    {
        const GLuint v[4] = {static_cast<GLuint>(color[0]), static_cast<GLuint>(color[1]),
                             static_cast<GLuint>(color[2]), static_cast<GLuint>(color[3])};
        glClearNamedFramebufferuiv(view.backendName, GL_COLOR, 0, v);
    }
    else if (info.kind == FormatKind::Sint)
    {
        const GLint v[4] = {static_cast<GLint>(color[0]), static_cast<GLint>(color[1]),
                            static_cast<GLint>(color[2]), static_cast<GLint>(color[3])};
        glClearNamedFramebufferiv(view.backendName, GL_COLOR, 0, v);
    }
    else
    {
        glClearNamedFramebufferfv(view.backendName, GL_COLOR, 0, color);
    }
}

void GlBackend::ClearDepthStencil(DepthStencilView& view, uint32_t flags, float depth, uint32_t stencil)
{
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    // GL applies the depth and stencil masks to clears too, so both are opened first. 0xFF covers
    // all 8 stencil bits.
    glStencilMask(0xFF);
    dirty_ |= DirtyRasterizer | DirtyDepth;
    // The storage format of the texture decides whether stencil exists. A request to clear stencil
    // on a depth-only texture is dropped, and depth is still cleared if asked for.
    const bool hasStencil =
        GetFormatInfo(view.GetTexture()->StorageFormat()).kind == FormatKind::DepthStencil;
    const bool clearDepth = (flags & ClearFlags::Depth) != 0;
    const bool clearStencil = (flags & ClearFlags::Stencil) != 0 && hasStencil;
    const auto s = static_cast<GLint>(stencil);
    // One combined call clears both parts together. When neither flag applies, nothing is cleared.
    if (clearDepth && clearStencil)
    {
        glClearNamedFramebufferfi(view.backendName, GL_DEPTH_STENCIL, 0, depth, s);
    }
    else if (clearDepth)
    {
        glClearNamedFramebufferfv(view.backendName, GL_DEPTH, 0, &depth);
    }
    else if (clearStencil)
    {
        glClearNamedFramebufferiv(view.backendName, GL_STENCIL, 0, &s);
    }
}

// Reads one subresource into out, which is resized to exactly its bytes and zeroed first. For a
// GPU texture the call waits for pending rendering to it.
Result GlBackend::ReadTexture(Texture& texture, uint32_t subresource, std::vector<uint8_t>* out)
{
    const TextureDesc& desc = texture.Desc();
    out->assign(texture.SubresourceBytes(subresource), 0);
    if (desc.usage == Usage::Staging)
    {
        std::memcpy(out->data(), texture.cpuData.data() + texture.SubresourceOffset(subresource),
                    out->size());
        return Result::Ok;
    }
    const FormatInfo& info = GetFormatInfo(texture.StorageFormat());
    // The same numbering as in CopyResource: for a cube with 3 levels, index 7 is level 1 of face
    // 2.
    const uint32_t mip = subresource % desc.mipLevels;
    const uint32_t slice = subresource / desc.mipLevels;
    const GLenum target = TargetOf(NaturalDimension(texture));
    // GL expects the layer in z for 2D arrays, cubes and cube arrays, but in y for 1D arrays. A 3D
    // level is read whole from z 0, its depth given by MipDepth.
    const GLint zoffset = IsLayeredTarget(target) && target != GL_TEXTURE_3D && target != GL_TEXTURE_1D_ARRAY
                              ? static_cast<GLint>(slice)
                              : 0;
    const GLint yoffset = target == GL_TEXTURE_1D_ARRAY ? static_cast<GLint>(slice) : 0;
    const auto size = static_cast<GLsizei>(out->size());
    // Compressed blocks are returned as stored, so this call takes no pixel format or type.
    if (info.IsCompressed())
    {
        glGetCompressedTextureSubImage(texture.backendName, static_cast<GLint>(mip), 0, yoffset, zoffset,
                                       texture.MipWidth(mip), texture.MipHeight(mip), texture.MipDepth(mip),
                                       size, out->data());
        return Result::Ok;
    }
    glGetTextureSubImage(texture.backendName, static_cast<GLint>(mip), 0, yoffset, zoffset,
                         texture.MipWidth(mip), texture.MipHeight(mip), texture.MipDepth(mip), info.glFormat,
                         info.glType, size, out->data());
    if (texture.StorageFormat() == Format::D24_Unorm_S8_Uint ||
        texture.StorageFormat() == Format::R24G8_Typeless)
    {
        // GL packs depth in the high 24 bits; Direct3D keeps depth low and stencil in the top byte.
        for (size_t i = 0; i + 4 <= out->size(); i += 4)
        {
            uint32_t v;
            std::memcpy(&v, out->data() + i, 4);
            // 0xABCDEF12 from GL, with depth ABCDEF and stencil 12, becomes 0x12ABCDEF. The memcpy
            // calls around it avoid reading bytes through a pointer of another type.
            v = (v >> 8) | ((v & 0xFFu) << 24);
            std::memcpy(out->data() + i, &v, 4);
        }
    }
    return Result::Ok;
}

Result GlBackend::ReadBuffer(Buffer& buffer, std::vector<uint8_t>* out)
{
    if (buffer.Desc().usage == Usage::Staging)
    {
        *out = buffer.cpuData;
        return Result::Ok;
    }
    out->assign(buffer.Desc().byteWidth, 0);
    // Waits for GPU writes to the buffer, then copies all byteWidth bytes.
    glGetNamedBufferSubData(buffer.backendName, 0, static_cast<GLsizeiptr>(out->size()), out->data());
    return Result::Ok;
}

void GlBackend::Present(Texture* backBuffer, int windowWidth, int windowHeight)
{
    // A window without area, such as a minimised one, gets neither a blit nor a swap.
    if (backBuffer == nullptr || windowWidth <= 0 || windowHeight <= 0)
    {
        return;
    }
    TimedStart start;
    // Waits for the frame's earlier work, so that the blit and swap are measured alone. start is
    // filled only under this condition, which the end of the method tests again.
    if (core_->passTimes != nullptr)
    {
        start = StartTiming();
    }
    const TextureDesc& d = backBuffer->Desc();
    // The back buffer is attached just for this blit, at level 0, and detached afterwards so that
    // the framebuffer keeps no hold on it.
    glNamedFramebufferTexture(presentFramebuffer_, GL_COLOR_ATTACHMENT0, backBuffer->backendName, 0);
    // The scissor test would clip the blit as it does draws.
    glDisable(GL_SCISSOR_TEST);
    // With conversion off, the stored values reach the window unchanged. It has to be switched on
    // again after the blit, because no dirty bit covers it here.
    glDisable(GL_FRAMEBUFFER_SRGB);
    // Row 0 of the back buffer is the top of the image; the window's row 0 is its bottom.
    const auto w = static_cast<GLint>(d.width);
    const auto h = static_cast<GLint>(d.height);
    // The destination's y range runs from windowHeight down to 0, which turns the image over.
    // Equal sizes are copied texel for texel; otherwise the image is stretched to the window with
    // linear filtering, whatever its proportions.
    glBlitNamedFramebuffer(presentFramebuffer_, 0, 0, 0, w, h, 0, windowHeight, windowWidth, 0,
                           GL_COLOR_BUFFER_BIT,
                           (w == windowWidth && h == windowHeight) ? GL_NEAREST : GL_LINEAR);
    glEnable(GL_FRAMEBUFFER_SRGB);
    glNamedFramebufferTexture(presentFramebuffer_, GL_COLOR_ATTACHMENT0, 0, 0);
    // The scissor test was left off, so the rasterizer state must be applied again before the next
    // draw.
    dirty_ |= DirtyRasterizer;
    context_->SwapBuffers();
    if (core_->passTimes != nullptr)
    {
        // The blit and the swap are the frame's last operations, timed as one.
        AddPassTime("present", start);
    }
}

}  // namespace Kiv::Gpu
