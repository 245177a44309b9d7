/*
 * Tests floats and vectors for NaN and infinity, and builds handles from a slot index, narrowed to
 * 32 bits, and the slot's generation.
 */
#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "platform/audio/AudioTypes.h"

namespace Kiv::Platform::Audio::Detail
{
inline bool ValidFloat(float value)
{
    return std::isfinite(value);
}

inline bool ValidVector(const Vector& v)
{
    return ValidFloat(v.x) && ValidFloat(v.y) && ValidFloat(v.z);
}

template <typename Handle>
Handle MakeHandle(std::size_t index, std::uint32_t generation)
{
    return Handle{std::uint32_t(index), generation};
}
}  // namespace Kiv::Platform::Audio::Detail
