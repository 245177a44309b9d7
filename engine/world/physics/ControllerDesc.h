#pragma once
#include "engine/core/math/Vector3.h"

class Actor;

namespace Kiv
{
class ControllerHitCallback;
struct PhysicsMaterial;

// The request of Kiv::PhysicsInterface::CreateController.
struct ControllerDesc
{
    CommonUtilities::Vector3<float> position;  // capsule centre
    float radius = 0.0f;
    float height = 0.0f;      // length of the cylinder between the two half spheres
    float stepOffset = 0.0f;  // highest step climbed without jumping
    float slopeLimit = 0.0f;  // cosine of the steepest walkable slope
    const PhysicsMaterial* material = nullptr;
    ControllerHitCallback* hitReport = nullptr;  // owned by the caller
    Actor* owner = nullptr;
};
}  // namespace Kiv
