#pragma once
#include "engine/world/physics/ControllerHitCallback.h"

class Actor;

namespace Kiv
{
// Turns every touch of a character capsule into Actor::OnCollisionStay on both actors.
class ControllerHitReport : public ControllerHitCallback
{
public:
    explicit ControllerHitReport(Actor* owner) : owner(owner) {}

    void onShapeHit(const ControllerShapeHit& hit) override;
    void onControllerHit(const ControllersHit& hit) override;

private:
    Actor* owner;
};
}  // namespace Kiv
