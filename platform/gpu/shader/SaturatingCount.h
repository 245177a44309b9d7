#pragma once
// Counts of elements, bytes and registers read from a shader that must not wrap: a sum or product beyond
// 64 bits stays at the largest value, which every limit refuses, and is written as such.
#include <cstdint>
#include <limits>
#include <string>

namespace Kiv::GpuShader
{

constexpr uint64_t SaturatedCount = std::numeric_limits<uint64_t>::max();

inline uint64_t SaturatingAdd(uint64_t a, uint64_t b)
{
    uint64_t sum = 0;
    return __builtin_add_overflow(a, b, &sum) ? SaturatedCount : sum;
}

inline uint64_t SaturatingMul(uint64_t a, uint64_t b)
{
    uint64_t product = 0;
    return __builtin_mul_overflow(a, b, &product) ? SaturatedCount : product;
}

// value rounded up to a multiple of align (at least 1); saturates.
inline uint64_t SaturatingRoundUp(uint64_t value, uint64_t align)
{
    const uint64_t padded = SaturatingAdd(value, align - 1);
    return padded == SaturatedCount ? SaturatedCount : padded / align * align;
}

// A count of parts (partsPerWhole to a whole: bytes of a 16-byte register, components of one) in wholes,
// rounded up; a saturated count stays saturated.
inline uint64_t WholeCount(uint64_t parts, uint64_t partsPerWhole)
{
    return parts == SaturatedCount ? SaturatedCount : parts / partsPerWhole + (parts % partsPerWhole != 0);
}

// The same as text: "4097", or for a saturated count what it is known to pass ("more than
// 1152921504606846975" for bytes counted in 16-byte registers).
inline std::string WholeCountText(uint64_t parts, uint64_t partsPerWhole)
{
    if (parts != SaturatedCount)
    {
        return std::to_string(WholeCount(parts, partsPerWhole));
    }
    // The count stands for at least SaturatedCount parts, so for more wholes than one less than those
    // rounded up.
    return "more than " +
           std::to_string(SaturatedCount / partsPerWhole + (SaturatedCount % partsPerWhole != 0) - 1);
}

}  // namespace Kiv::GpuShader
