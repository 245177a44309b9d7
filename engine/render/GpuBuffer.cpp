/*
 * Builds vertex and index buffers whose contents are fixed at creation. Both public functions hand
 * their vector's data, count and element size to one helper, which creates the buffer, names it
 * and fills the caller's record. False means the record was left untouched.
 */
#include "engine/render/GpuBuffer.h"

#include <limits>

#include "platform/gpu/Device.h"
#include "platform/gpu/Resources.h"

namespace
{

bool CreateImmutable(Kiv::Gpu::Device& device, const std::string& name, const void* data, std::size_t count,
                     std::uint32_t stride, std::uint32_t bindFlags, GpuBuffer::Kind kind, GpuBuffer& out)
{
    // Dividing keeps the size check itself from overflowing: with 4-byte indices the limit is
    // 1073741823 elements. An empty vector is refused as well.
    if (count == 0 || count > std::numeric_limits<std::uint32_t>::max() / stride)
    {
        return false;
    }
    Kiv::Gpu::BufferDesc desc;
    desc.byteWidth = static_cast<std::uint32_t>(count) * stride;
    desc.usage = Kiv::Gpu::Usage::Immutable;
    desc.bindFlags = bindFlags;
    const Kiv::Gpu::SubresourceData init{data, 0, 0};
    std::shared_ptr<Kiv::Gpu::Buffer> buffer;
    if (device.CreateBuffer(desc, &init, &buffer) != Kiv::Gpu::Result::Ok)
    {
        return false;
    }
    buffer->SetDebugName(name);
    // The record is filled only after creation succeeded, so a failure leaves its earlier buffer
    // in place.
    out.kind = kind;
    out.buffer = std::move(buffer);
    out.byteSize = desc.byteWidth;
    out.stride = stride;
    out.debugName = name;
    return true;
}

}  // namespace

bool CreateVertexBuffer(Kiv::Gpu::Device& device, const std::string& name,
                        const std::vector<MeshVertex>& vertices, GpuBuffer& out)
{
    return CreateImmutable(device, name, vertices.data(), vertices.size(), sizeof(MeshVertex),
                           Kiv::Gpu::BindFlags::VertexBuffer, GpuBuffer::Kind::Vertex, out);
}

bool CreateIndexBuffer(Kiv::Gpu::Device& device, const std::string& name,
                       const std::vector<std::uint32_t>& indices, GpuBuffer& out)
{
    return CreateImmutable(device, name, indices.data(), indices.size(), sizeof(std::uint32_t),
                           Kiv::Gpu::BindFlags::IndexBuffer, GpuBuffer::Kind::Index, out);
}
