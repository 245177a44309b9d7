/*
 * Draws floats from a per-thread generator, so threads share no state and need no lock.
 */
#include "engine/render/RandomFloat.h"

#include <optional>
#include <random>

namespace
{
std::mt19937& ThreadGenerator()
{
    thread_local std::optional<std::mt19937> generator;
    if (!generator)
    {
        std::random_device device;
        generator.emplace(device());
    }
    return *generator;
}
}  // namespace

float RandomFloat(float a, float b)
{
    // The 24 bits kept fit a float exactly: 8388608 gives 0.5, so a range of 2 to 4 yields 3.
    const std::uint32_t bits = static_cast<std::uint32_t>(ThreadGenerator()()) >> 8;
    return static_cast<float>(bits) * (1.0f / 16777216.0f) * (b - a) + a;
}

void SeedRandomFloat(std::uint32_t seed)
{
    ThreadGenerator().seed(seed);
}
