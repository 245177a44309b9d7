/*
 * Decodes little-endian values through one cursor, which moves only past bytes known to be there.
 * U64 and String are built from smaller reads, so when a later part fails the cursor stays after
 * the part already taken.
 */
#include "platform/gpu/shader/ByteReader.h"

namespace Kiv::GpuShader
{

bool ByteReader::U32(uint32_t* value)
{
    if (size_ - pos_ < 4)
    {
        return false;
    }
    *value = 0;
    // Low byte first: 01 02 00 00 gives 0x0201, which is 513.
    for (int i = 0; i < 4; ++i)
    {
        *value |= static_cast<uint32_t>(data_[pos_ + i]) << (8 * i);
    }
    pos_ += 4;
    return true;
}

bool ByteReader::U64(uint64_t* value)
{
    uint32_t low = 0;
    uint32_t high = 0;
    if (!U32(&low) || !U32(&high))
    {
        return false;
    }
    *value = uint64_t{low} | uint64_t{high} << 32;
    return true;
}

bool ByteReader::Bytes(size_t count, const uint8_t** out)
{
    // Compares by subtraction because pos_ never exceeds size_, whereas pos_ + count could wrap
    // for a huge count.
    if (size_ - pos_ < count)
    {
        return false;
    }
    *out = data_ + pos_;
    pos_ += count;
    return true;
}

bool ByteReader::String(std::string* out)
{
    uint32_t length = 0;
    const uint8_t* bytes = nullptr;
    if (!U32(&length) || !Bytes(length, &bytes))
    {
        return false;
    }
    out->assign(reinterpret_cast<const char*>(bytes), length);
    return true;
}

}  // namespace Kiv::GpuShader
