#pragma once
#include "engine/core/math/Vector3.h"

class Actor;

namespace Kiv
{
class PhysicsObject;
}

// The answer of a ray cast or sweep.
struct QueryHit
{
    bool hit = false;
    float distance = 0.0f;
    CommonUtilities::Vector3<float> position;
    CommonUtilities::Vector3<float> normal;
    Actor* actor = nullptr;                    // owner of the hit body; null when it has none
    const Kiv::PhysicsObject* body = nullptr;  // the hit body; valid while it is in its scene
};
