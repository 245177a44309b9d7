#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/math/Vector3.h"

namespace Kiv
{
// Cooking merges vertices that lie closer than the weld tolerance to a vertex kept before them (in list
// order), so seams of a modelled mesh close and nearly coincident points do not make slivers.
struct WeldedPositions
{
    std::vector<CommonUtilities::Vector3<float>> positions;  // the kept vertices, in first-seen order
    std::vector<std::uint32_t> remap;                        // per input vertex: its kept vertex
};

WeldedPositions WeldPositions(std::span<const CommonUtilities::Vector3<float>> positions, float tolerance);

// The triangles of the index list over the welded vertices, without those that lost an edge (two corners
// on one kept vertex).
std::vector<std::uint32_t> WeldTriangles(std::span<const std::uint32_t> indices,
                                         const std::vector<std::uint32_t>& remap);
}  // namespace Kiv
