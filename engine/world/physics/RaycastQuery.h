#pragma once
#include <cstdint>

#include "engine/core/math/Vector3.h"
#include "engine/world/physics/QueryHit.h"

// The closest blocking hit along a ray in the active physics scene.
struct RaycastQuery
{
    CommonUtilities::Vector3<float> origin;
    CommonUtilities::Vector3<float> direction;  // normalised before use
    float maxDistance = 0.0f;
    // Filter mode 0: an Actor* never hit (null: none). Filter mode 1: a QueryActorFilter*.
    const void* ignore = nullptr;
    std::uint8_t filterMode = 0;

    // True with the closest hit; false (out untouched) without physics service, active scene or hit.
    bool Raycast(QueryHit& out, int queryFlags) const;
};
