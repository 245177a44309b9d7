#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace Kiv::Gpu
{
class Buffer;
}

enum class GpuBufferKind : std::uint32_t
{
    None = 0,
    Vertex = 1,
    Index = 2,
    Constant = 3,
};

// A GPU buffer with what the renderer needs to bind it. Empty (kind None, no buffer) until the device
// creates it; the device fills every field on success.
struct GpuBuffer
{
    GpuBufferKind kind = GpuBufferKind::None;
    std::shared_ptr<Kiv::Gpu::Buffer> buffer;
    std::uint64_t byteSize = 0;
    // The vertex stride, 4 for index buffers, the byte size for constant buffers.
    std::uint64_t stride = 0;
    std::string name;
};
