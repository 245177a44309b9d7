#pragma once
#include "engine/core/math/Vector3.h"
#include "engine/world/Component.h"

// Sweeps a sphere from the player toward the camera each update and pulls the orbit camera in front of the
// static geometry it meets; moving bodies do not pull it in.
class CameraCollisionComponent : public Component
{
public:
    static constexpr float SweepRadius = 15.0f;
    // The camera stops this far in front of a hit.
    static constexpr float HitMargin = 30.0f;

    explicit CameraCollisionComponent(Actor* owner);
    ~CameraCollisionComponent() override;

    void Update(float deltaSeconds) override;
    // The sweep starts at three quarters of the orbit's look offset above the target.
    void SetTargetOffset(const CommonUtilities::Vector3<float>& offset) { myOffset = offset * 0.75f; }

    Actor* myTarget = nullptr;
    CommonUtilities::Vector3<float> myOffset;
    float mySweepDistance = 0.0f;
};
