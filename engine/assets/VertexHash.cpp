/*
 * Folds an imported vertex into a 64-bit hash that comes out equal for vertices welding treats as
 * identical. Each 32-bit value is hashed alone and then mixed into a running seed; floats first
 * have their two zeros merged, while joint indices go in as they are.
 */
#include <bit>
#include <cstring>

#include "engine/assets/ModelImporter.h"

namespace ModelImporter
{
namespace
{
std::uint64_t Fnv1a(std::uint32_t bits)
{
    std::uint64_t hash = 0xcbf29ce484222325ull;
    unsigned char bytes[4];
    std::memcpy(bytes, &bits, 4);
    for (unsigned char b : bytes)
    {
        hash ^= b;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

void CombineBits(std::uint64_t& seed, std::uint32_t bits)
{
    // The shifted copies of the seed make the result depend on order, so that swapping x and y
    // normally changes the hash.
    seed ^= Fnv1a(bits) + 0x9e3779b9ull + (seed << 6) + (seed >> 2);
}

void CombineFloat(std::uint64_t& seed, float value)
{
    // Both zeros hash alike.
    CombineBits(seed, value == 0.0f ? 0u : std::bit_cast<std::uint32_t>(value));
}
}  // namespace

// A chain of steps over the vertex's values in memory order, every value but the fourth position component.
std::uint64_t VertexHash(const ImportedVertex& v)
{
    std::uint64_t seed = 0;
    // Stops at three because welding ignores the fourth component: hashing it could separate
    // vertices that should weld.
    for (int i = 0; i < 3; ++i)
    {
        CombineFloat(seed, v.position[i]);
    }
    for (const auto& colour : v.colours)
    {
        for (float c : colour)
        {
            CombineFloat(seed, c);
        }
    }
    for (const auto& uv : v.uvs)
    {
        CombineFloat(seed, uv[0]);
        CombineFloat(seed, uv[1]);
    }
    for (float n : v.normal)
    {
        CombineFloat(seed, n);
    }
    for (float t : v.tangent)
    {
        CombineFloat(seed, t);
    }
    for (float b : v.binormal)
    {
        CombineFloat(seed, b);
    }
    for (std::uint32_t id : v.boneIds)
    {
        CombineBits(seed, id);
    }
    for (float w : v.boneWeights)
    {
        CombineFloat(seed, w);
    }
    return seed;
}
}  // namespace ModelImporter
