#include "engine/core/BsonNesting.h"

#include <cstring>

namespace Kiv
{
namespace
{
// A little-endian signed 32-bit length; false when the bytes end first.
bool ReadLength(std::span<const std::uint8_t> bytes, std::size_t& pos, std::int64_t& value)
{
    if (bytes.size() - pos < 4)
    {
        return false;
    }
    std::int32_t raw = 0;
    std::memcpy(&raw, bytes.data() + pos, 4);
    pos += 4;
    value = raw;
    return true;
}

bool Skip(std::span<const std::uint8_t> bytes, std::size_t& pos, std::uint64_t count)
{
    if (bytes.size() - pos < count)
    {
        return false;
    }
    pos += static_cast<std::size_t>(count);
    return true;
}
}  // namespace

bool BsonNestingWithin(std::span<const std::uint8_t> bytes, std::size_t maxDepth)
{
    // Documents are read in sequence and their size fields are not trusted, exactly as a reader does: an
    // element of type 0 closes the innermost open document.
    std::size_t pos = 0;
    std::int64_t length = 0;
    if (!ReadLength(bytes, pos, length))
    {
        return true;
    }
    std::size_t depth = 1;
    while (pos < bytes.size())
    {
        const std::uint8_t type = bytes[pos++];
        if (type == 0x00)
        {
            if (--depth == 0)
            {
                return true;
            }
            continue;
        }
        const void* nameEnd = std::memchr(bytes.data() + pos, 0, bytes.size() - pos);
        if (nameEnd == nullptr)
        {
            return true;
        }
        pos = static_cast<std::size_t>(static_cast<const std::uint8_t*>(nameEnd) - bytes.data()) + 1;
        bool whole = true;
        switch (type)
        {
            case 0x03:  // document
            case 0x04:  // array
                if (!ReadLength(bytes, pos, length))
                {
                    return true;
                }
                if (++depth > maxDepth)
                {
                    return false;
                }
                break;
            case 0x01:  // double
            case 0x11:  // unsigned 64-bit
            case 0x12:  // signed 64-bit
                whole = Skip(bytes, pos, 8);
                break;
            case 0x10:  // signed 32-bit
                whole = Skip(bytes, pos, 4);
                break;
            case 0x08:  // boolean
                whole = Skip(bytes, pos, 1);
                break;
            case 0x0A:  // null
                break;
            case 0x02:  // string: length with its terminator, then the bytes
                whole = ReadLength(bytes, pos, length) && length >= 1 &&
                        Skip(bytes, pos, static_cast<std::uint64_t>(length));
                break;
            case 0x05:  // binary: length, subtype, bytes
                whole = ReadLength(bytes, pos, length) && length >= 0 &&
                        Skip(bytes, pos, static_cast<std::uint64_t>(length) + 1);
                break;
            default:
                return true;  // readers refuse the element here
        }
        if (!whole)
        {
            return true;
        }
    }
    return true;
}
}  // namespace Kiv
