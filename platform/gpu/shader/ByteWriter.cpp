/*
 * Appends integers low byte first, and byte runs behind a u32 size, the layout ByteReader::String
 * reads back.
 */
#include "platform/gpu/shader/ByteWriter.h"

namespace Kiv::GpuShader
{

void ByteWriter::U32(uint32_t value)
{
    for (int i = 0; i < 4; ++i)
    {
        out_.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

void ByteWriter::U64(uint64_t value)
{
    // Low half first, the order in which ByteReader::U64 joins them.
    U32(static_cast<uint32_t>(value));
    U32(static_cast<uint32_t>(value >> 32));
}

void ByteWriter::Bytes(const void* data, size_t size)
{
    U32(static_cast<uint32_t>(size));
    const auto* bytes = static_cast<const uint8_t*>(data);
    out_.insert(out_.end(), bytes, bytes + size);
}

}  // namespace Kiv::GpuShader
