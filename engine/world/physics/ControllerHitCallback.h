#pragma once
#include "engine/core/math/Vector3.h"

namespace Kiv
{
class CapsuleController;
class RigidActor;

// One touch made during a controller's move.
struct ControllerHit
{
    CapsuleController* controller = nullptr;
    CommonUtilities::Vector3<double> worldPos;  // contact point
    CommonUtilities::Vector3<float> worldNormal;
    CommonUtilities::Vector3<float> dir;  // motion direction of the pass that touched
    float length = 0.0f;                  // motion length of that pass
};

struct ControllerShapeHit : ControllerHit
{
    RigidActor* actor = nullptr;
    bool triggerShape = false;
};

struct ControllersHit : ControllerHit
{
    CapsuleController* other = nullptr;
};

// Receives the touches of a move synchronously, before the move returns.
class ControllerHitCallback
{
public:
    virtual ~ControllerHitCallback() = default;
    virtual void onShapeHit(const ControllerShapeHit& hit) = 0;
    virtual void onControllerHit(const ControllersHit& hit) = 0;
};
}  // namespace Kiv
