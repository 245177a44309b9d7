#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/MeshVertex.h"

namespace Kiv::Gpu
{
class Buffer;
class Device;
}  // namespace Kiv::Gpu

// A GPU buffer with what the renderer needs to bind it. Empty (kind None, no buffer) until created.
struct GpuBuffer
{
    enum class Kind : std::uint32_t
    {
        None = 0,
        Vertex = 1,
        Index = 2,
    };

    Kind kind = Kind::None;
    std::shared_ptr<Kiv::Gpu::Buffer> buffer;
    std::uint32_t byteSize = 0;
    std::uint32_t stride = 0;
    std::string debugName;
};

// Immutable vertex (stride 104) and index (stride 4) buffers holding the list. False for an empty list or
// when the device refuses; the record is only changed on success (a buffer it held is released then).
bool CreateVertexBuffer(Kiv::Gpu::Device& device, const std::string& name,
                        const std::vector<MeshVertex>& vertices, GpuBuffer& out);
bool CreateIndexBuffer(Kiv::Gpu::Device& device, const std::string& name,
                       const std::vector<std::uint32_t>& indices, GpuBuffer& out);
