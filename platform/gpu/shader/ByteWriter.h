#pragma once
// Appends little-endian values to a byte array: the form of our ".cso" container and of the messages
// between the HLSL compiler and its worker program.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace Kiv::GpuShader
{

class ByteWriter
{
public:
    explicit ByteWriter(std::vector<uint8_t>& out) : out_(out) {}

    void U32(uint32_t value);
    void U64(uint64_t value);
    // The size as a u32, then the bytes.
    void Bytes(const void* data, size_t size);
    void Bytes(std::string_view text) { Bytes(text.data(), text.size()); }

private:
    std::vector<uint8_t>& out_;
};

}  // namespace Kiv::GpuShader
