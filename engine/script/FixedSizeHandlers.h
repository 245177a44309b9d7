#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// Byte handlers for value types stored as their raw little-endian bytes.
namespace Kiv::Script
{
// Makes bytes hold exactly the instance's size bytes, in memory order.
void SerializeFixed(const void* instance, std::vector<std::uint8_t>& bytes, std::size_t size);
// No bytes: nothing changes. Up to size bytes: the leading bytes are replaced, the rest keep their value.
// More than size bytes: the instance is zeroed and ERANGE is returned. A missing instance gives EINVAL.
int DeserializeFixed(std::span<const std::uint8_t> bytes, void* instance, std::size_t size);

template <std::size_t N>
void SerializeFixedSize(const void* instance, std::vector<std::uint8_t>& bytes)
{
    SerializeFixed(instance, bytes, N);
}

template <std::size_t N>
int DeserializeFixedSize(std::span<const std::uint8_t> bytes, void* instance)
{
    return DeserializeFixed(bytes, instance, N);
}
}  // namespace Kiv::Script
