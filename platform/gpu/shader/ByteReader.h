#pragma once
// Reads what ByteWriter writes; every length is checked against the data, so a damaged or hostile array
// fails a read instead of reading past its end.
#include <cstddef>
#include <cstdint>
#include <string>

namespace Kiv::GpuShader
{

class ByteReader
{
public:
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool U32(uint32_t* value);
    bool U64(uint64_t* value);
    // count bytes in place: out points into the data.
    bool Bytes(size_t count, const uint8_t** out);
    // A u32 size, then that many bytes.
    bool String(std::string* out);

    bool AtEnd() const { return pos_ == size_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

}  // namespace Kiv::GpuShader
