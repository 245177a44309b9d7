/*
 * Converts script values to and from the bytes they are stored as. Writers clear the output first
 * and then append, so a reused buffer never keeps old content. Readers return 0 or an errno code:
 * EINVAL for a null instance, and ERANGE where a length is rejected. Most layouts are built from
 * the two small helpers Append and ReadAt, which copy values in the machine's own byte order.
 */
#include "engine/script/ValueByteForms.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "engine/core/math/Curve.h"

namespace Kiv::Script
{
namespace
{
// Copies through memcpy because the offset need not be aligned for T. There is no bounds check, so
// callers must first make sure that offset plus sizeof(T) lies within the range.
template <typename T>
T ReadAt(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    T value{};
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

template <typename T>
void Append(std::vector<std::uint8_t>& bytes, const T& value)
{
    const auto* raw = reinterpret_cast<const std::uint8_t*>(&value);
    bytes.insert(bytes.end(), raw, raw + sizeof(T));
}
}  // namespace

int DeserializeBool(std::span<const std::uint8_t> bytes, void* instance)
{
    if (instance == nullptr)
    {
        return EINVAL;
    }
    bool& value = *static_cast<bool*>(instance);
    // An oversized range resets the value as well as failing, whereas an empty range returns 0 and
    // leaves the value as it was.
    if (bytes.size() > 1)
    {
        value = false;
        return ERANGE;
    }
    if (bytes.size() == 1)
    {
        value = bytes[0] != 0;
    }
    return 0;
}

void SerializeReference(const void* instance, std::vector<std::uint8_t>& bytes)
{
    bytes.clear();
    const void* reference = instance == nullptr ? nullptr : *static_cast<const void* const*>(instance);
    // Widened to 64 bits so that the form is eight bytes long whatever the pointer size of the
    // platform.
    Append(bytes, static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(reference)));
}

int DeserializeReference(std::span<const std::uint8_t> bytes, void* instance)
{
    if (instance == nullptr)
    {
        return EINVAL;
    }
    *static_cast<void**>(instance) = nullptr;
    // The slot has already been set to null by now, so the ERANGE case leaves no old reference
    // behind either.
    return bytes.size() > sizeof(std::uint64_t) ? ERANGE : 0;
}

void SerializeString(const void* instance, std::vector<std::uint8_t>& bytes)
{
    bytes.clear();
    if (instance != nullptr)
    {
        const auto& text = *static_cast<const std::string*>(instance);
        bytes.assign(text.begin(), text.end());
    }
}

int DeserializeString(std::span<const std::uint8_t> bytes, void* instance)
{
    if (instance == nullptr)
    {
        return EINVAL;
    }
    static_cast<std::string*>(instance)->assign(bytes.begin(), bytes.end());
    return 0;
}

void SerializeCurve(const void* instance, std::vector<std::uint8_t>& bytes)
{
    bytes.clear();
    if (instance == nullptr)
    {
        return;
    }
    const auto& curve = *static_cast<const CommonUtilities::Curve<float>*>(instance);
    Append(bytes, std::uint32_t{1});
    Append(bytes, curve.scale);
    Append(bytes, static_cast<std::uint32_t>(curve.keys.size()));
    for (const auto& key : curve.keys)
    {
        // The position is stored as a whole number in units of the curve's scale; DeserializeCurve
        // divides by the stored scale to get the time back.
        Append(bytes, static_cast<std::uint32_t>(key.position));
        Append(bytes, key.value);
    }
}

int DeserializeCurve(std::span<const std::uint8_t> bytes, void* instance)
{
    if (instance == nullptr)
    {
        return EINVAL;
    }
    auto& curve = *static_cast<CommonUtilities::Curve<float>*>(instance);
    curve.keys.clear();
    const std::size_t n = bytes.size();
    // Twelve bytes hold the version, scale and count. Anything shorter, or of another version,
    // counts as a curve without keys and not as an error.
    if (n < 12 || ReadAt<std::uint32_t>(bytes, 0) != 1)
    {
        return 0;
    }
    const float storedScale = ReadAt<float>(bytes, 4);
    const std::uint32_t count = ReadAt<std::uint32_t>(bytes, 8);
    for (std::size_t i = 0; i < count; ++i)
    {
        // Key i fills bytes 12 + 8i to 19 + 8i. With a count of 3 but only 30 bytes, keys 0 and 1
        // need 20 and 28 bytes and are read, while key 2 needs 36 and ends the loop. The keys read
        // so far are kept and the result is still 0.
        if (n < 20 + 8 * i)
        {
            break;
        }
        const std::uint32_t position = ReadAt<std::uint32_t>(bytes, 12 + 8 * i);
        const float value = ReadAt<float>(bytes, 16 + 8 * i);
        // A stored scale of 100 and a position of 25 give the time 0.25. A scale of zero or less
        // would make the division meaningless, so such keys all go to time 0.
        float time = storedScale > 0.0f ? static_cast<float>(position) / storedScale : 0.0f;
        // Key times live in [0, 1]; a key beyond the stored scale is pinned to the end instead of
        // producing a position past the curve's range.
        time = std::clamp(time, 0.0f, 1.0f);
        curve.AddKey(time, value);
    }
    return 0;
}

void SerializeFloatList(const void* instance, std::vector<std::uint8_t>& bytes)
{
    bytes.clear();
    if (instance == nullptr)
    {
        return;
    }
    const auto& list = *static_cast<const std::vector<float>*>(instance);
    Append(bytes, static_cast<std::uint32_t>(list.size()));
    for (float element : list)
    {
        Append(bytes, element);
    }
}

int DeserializeFloatList(std::span<const std::uint8_t> bytes, void* instance)
{
    if (instance == nullptr)
    {
        return EINVAL;
    }
    auto& list = *static_cast<std::vector<float>*>(instance);
    list.clear();
    if (bytes.size() < 4)
    {
        // No bytes at all means an empty list, but one to three bytes cannot hold the count and
        // are an error.
        return bytes.empty() ? 0 : ERANGE;
    }
    const std::uint32_t count = ReadAt<std::uint32_t>(bytes, 0);
    // Three elements need exactly 4 + 3 * 4 = 16 bytes. Checking this before the resize means a
    // wrong count can never cause a large allocation, and the list stays empty on failure.
    if (bytes.size() != 4 + std::size_t{count} * 4)
    {
        return ERANGE;
    }
    // An empty list has no storage to copy into (its data pointer may be null).
    if (count > 0)
    {
        list.resize(count);
        std::memcpy(list.data(), bytes.data() + 4, std::size_t{count} * 4);
    }
    return 0;
}
}  // namespace Kiv::Script
