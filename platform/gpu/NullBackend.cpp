/*
 * Stands in for a GPU by keeping buffers and textures as CPU byte vectors, which commands change
 * along with statistics and annotation depth. Materialise must size those bytes before Execute
 * runs, because texture updates are written straight into them. Execute walks the commands in
 * order, and the read functions hand the stored bytes back. The shader flags that decide whether a
 * draw counts as done or skipped carry over from one Execute call to the next until state is reset
 * or restored.
 */
#include "platform/gpu/NullBackend.h"

#include <algorithm>
#include <cstring>

#include "platform/gpu/DeviceCore.h"
#include "platform/gpu/FormatTable.h"
#include "platform/gpu/Resources.h"
#include "platform/gpu/Shader.h"

namespace Kiv::Gpu
{

Result NullBackend::Materialise(Object& object)
{
    object.materialised = true;
    // Resources keep their bytes on the CPU, so that code above the renderer can read back what it wrote.
    if (object.Kind() == ObjectKind::Buffer)
    {
        auto& buffer = static_cast<Buffer&>(object);
        // Initial data already in the vector survives, since resize only appends zeros up to
        // byteWidth.
        buffer.cpuData.resize(buffer.Desc().byteWidth, 0);
    }
    else if (object.Kind() == ObjectKind::Texture)
    {
        auto& texture = static_cast<Texture&>(object);
        // The offset one past the last subresource is the total size of all mips and slices.
        texture.cpuData.resize(texture.SubresourceOffset(texture.SubresourceCount()), 0);
    }
    return Result::Ok;
}

void NullBackend::Execute(const Command* commands, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        const Command& c = commands[i];
        switch (c.type)
        {
            case CommandType::SetShader:
                if (c.stage == static_cast<uint8_t>(ShaderStage::Vertex))
                {
                    vertexShaderBound_ = c.object != nullptr;
                }
                else if (c.stage == static_cast<uint8_t>(ShaderStage::Compute))
                {
                    computeShaderBound_ = c.object != nullptr;
                }
                break;
            case CommandType::Draw:
            case CommandType::DrawIndexed:
            case CommandType::DrawInstanced:
            case CommandType::DrawIndexedInstanced:
                // Only the vertex shader flag decides here; a draw without one is counted as
                // skipped.
                ++(vertexShaderBound_ ? core_->stats.draws : core_->stats.skippedDraws);
                break;
            case CommandType::Dispatch:
                // A dispatch without a compute shader shares the skippedDraws counter, as there is
                // no separate one.
                ++(computeShaderBound_ ? core_->stats.dispatches : core_->stats.skippedDraws);
                break;
            case CommandType::UpdateBuffer:
            {
                auto& buffer = *static_cast<Buffer*>(c.object);
                if (c.a + c.b <= buffer.cpuData.size())
                {
                    std::memcpy(buffer.cpuData.data() + c.a, c.data, c.b);
                }
                break;
            }
            case CommandType::UpdateTexture:
            {
                auto& texture = *static_cast<Texture*>(c.object);
                // c.a is the subresource index and c.b the source row pitch. With 3 mip levels,
                // index 4 gives mip 1 of slice 1. mipLevels must be the resolved count here, since
                // 0 would divide by zero.
                const uint32_t mip = c.a % texture.Desc().mipLevels;
                const uint32_t tight = RowPitchOf(texture.Desc().format, texture.MipWidth(mip));
                const uint32_t rows =
                    RowCountOf(texture.Desc().format, texture.MipHeight(mip)) * texture.MipDepth(mip);
                uint8_t* dst = texture.cpuData.data() + texture.SubresourceOffset(c.a);
                for (uint32_t y = 0; y < rows; ++y)
                {
                    // Source rows step by c.b and stored rows by the tight pitch. With c.b 256 and
                    // tight 16, row 1 is read at byte 256 and written at byte 16, which drops the
                    // padding.
                    std::memcpy(dst + static_cast<size_t>(y) * tight,
                                static_cast<const uint8_t*>(c.data) + static_cast<size_t>(y) * c.b, tight);
                }
                break;
            }
            case CommandType::CopyResource:
            {
                auto& dst = *static_cast<Resource*>(c.object);
                // For this command c.data carries the source object, not bytes. The void pointer
                // goes back to Object first and is then downcast to Resource.
                auto& src = *static_cast<Resource*>(static_cast<Object*>(const_cast<void*>(c.data)));
                dst.cpuData = src.cpuData;
                break;
            }
            case CommandType::BeginEvent:
                ++annotationDepth_;
                if (core_->traceEnabled)
                {
                    core_->Note("begin " + std::string(static_cast<const char*>(c.data), c.a));
                }
                break;
            case CommandType::EndEvent:
                // An end without a matching begin is ignored, otherwise the unsigned depth would
                // wrap around.
                if (annotationDepth_ > 0)
                {
                    --annotationDepth_;
                    core_->Note("end");
                }
                break;
            case CommandType::SetMarker:
                if (core_->traceEnabled)
                {
                    core_->Note("marker " + std::string(static_cast<const char*>(c.data), c.a));
                }
                break;
            case CommandType::ClearState:
                ResetState();
                break;
            // Other commands have no effect here but still count in commandsExecuted below.
            default:
                break;
        }
    }
    core_->stats.commandsExecuted += count;
}

// Writes one end note per level closed, and does nothing when the depth is already at or below
// depthToKeep.
void NullBackend::CloseOpenAnnotations(uint32_t depthToKeep)
{
    while (annotationDepth_ > depthToKeep)
    {
        --annotationDepth_;
        core_->Note("end");
    }
}

Result NullBackend::ReadTexture(Texture& texture, uint32_t subresource, std::vector<uint8_t>* out)
{
    const uint32_t offset = texture.SubresourceOffset(subresource);
    const uint32_t size = texture.SubresourceBytes(subresource);
    // The result has the full subresource size even if no bytes are stored yet; the caller then
    // gets zeros and Ok.
    out->assign(size, 0);
    if (offset + size <= texture.cpuData.size())
    {
        std::memcpy(out->data(), texture.cpuData.data() + offset, size);
    }
    return Result::Ok;
}

Result NullBackend::ReadBuffer(Buffer& buffer, std::vector<uint8_t>* out)
{
    *out = buffer.cpuData;
    out->resize(buffer.Desc().byteWidth, 0);
    return Result::Ok;
}

}  // namespace Kiv::Gpu
