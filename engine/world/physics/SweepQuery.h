#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/core/math/Quaternion.h"
#include "engine/core/math/Vector3.h"
#include "engine/world/physics/QueryHit.h"

namespace Kiv
{
class ConvexMesh;
}

// A shape swept through the active physics scene. A shape that overlaps something at its start reports
// that hit at distance 0.
struct SweepQuery
{
    CommonUtilities::Vector3<float> origin;
    CommonUtilities::Vector3<float> direction;  // normalised before use
    CommonUtilities::Quaternion<float> rotation;
    float distance = 0.0f;
    // 0 sphere, 1 capsule (lying along its local x axis), 2 box, 3 convex mesh.
    std::uint8_t shapeKind = 0;
    CommonUtilities::Vector3<float> boxHalfExtents;
    float radius = 0.0f;
    float height = 0.0f;  // capsule: its half height is half this value
    float convexScale = 1.0f;
    const Kiv::ConvexMesh* convexMesh = nullptr;
    const void* ignore = nullptr;
    std::uint8_t filterMode = 0;

    // True with the closest blocking hit.
    bool Sweep(QueryHit& out, int queryFlags) const;
    // Every blocking shape the sweep touches (initial overlaps at distance 0), sorted by distance, up to
    // capacity. The count is set to 0 first; true when at least one hit was written.
    bool SweepMultiple(QueryHit* out, std::size_t capacity, std::size_t& count, int queryFlags) const;
};
