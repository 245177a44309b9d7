/*
 * Copies values to and from raw bytes with memcpy, so it suits only types that may be copied
 * bytewise.
 */
#include "engine/script/FixedSizeHandlers.h"

#include <bit>
#include <cerrno>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "script byte forms are copied as little-endian");

namespace Kiv::Script
{
void SerializeFixed(const void* instance, std::vector<std::uint8_t>& bytes, std::size_t size)
{
    bytes.resize(size);
    if (instance == nullptr)
    {
        std::memset(bytes.data(), 0, size);
        return;
    }
    std::memcpy(bytes.data(), instance, size);
}

int DeserializeFixed(std::span<const std::uint8_t> bytes, void* instance, std::size_t size)
{
    if (instance == nullptr)
    {
        return EINVAL;
    }
    // Shorter input is accepted: for a 4-byte 0x11223344, the bytes AA BB replace the low half and
    // give 0x1122BBAA.
    if (bytes.size() > size)
    {
        std::memset(instance, 0, size);
        return ERANGE;
    }
    if (!bytes.empty())
    {
        std::memcpy(instance, bytes.data(), bytes.size());
    }
    return 0;
}
}  // namespace Kiv::Script
