#pragma once
#include "engine/core/math/Vector3.h"
#include "engine/world/Component.h"

class CameraOrbitComponent;

// Sweeps a sphere from the player toward where the orbit camera wants to be each update and pulls the orbit
// camera in front of the static geometry it meets; moving bodies do not pull it in. Where that leaves the
// camera too close to the player (an obstacle right behind it), the camera rises over the player instead,
// to the lowest steeper pitch with room for MinCameraDistance, or, where none has that room, to the one with
// the most, no further out than that room. While it is risen or on its way up or down, the camera is kept
// in front of whatever lies on its own line from the point it looks at.
class CameraCollisionComponent : public Component
{
public:
    static constexpr float SweepRadius = 15.0f;
    // The camera stops this far in front of a hit.
    static constexpr float HitMargin = 30.0f;
    // The distance from the point it looks at, above the player's head, that the camera keeps when it rises
    // over the player: the player stays in sight, never around the camera.
    static constexpr float MinCameraDistance = 250.0f;
    // The steepest the camera rises to (radians, 89 degrees): nearly straight down, so the movement keys
    // still take their heading from it.
    static constexpr float RiseTopPitch = 1.5533430f;
    // Pitches tried between the look input's and the steepest, evenly spaced.
    static constexpr int RiseSteps = 6;

    explicit CameraCollisionComponent(Actor* owner);
    ~CameraCollisionComponent() override;

    void Update(float deltaSeconds) override;
    // The sweep starts at three quarters of the orbit's look offset above the target.
    void SetTargetOffset(const CommonUtilities::Vector3<float>& offset) { myOffset = offset * 0.75f; }

    Actor* myTarget = nullptr;
    CommonUtilities::Vector3<float> myOffset;
    float mySweepDistance = 0.0f;

private:
    // The sphere's way from the origin along the direction, up to the distance: false when nothing static is
    // met, else the distance of the first hit.
    bool Hit(const CommonUtilities::Vector3<float>& origin, const CommonUtilities::Vector3<float>& direction,
             float distance, float& hitDistance) const;
    // The room along the way from the origin toward the point: the hit distance less the margin; false when
    // nothing static is met within the sweep distance.
    bool Room(const CommonUtilities::Vector3<float>& origin, const CommonUtilities::Vector3<float>& toward,
              float& room) const;
    // The lowest steeper pitch with room for the camera, or the one with the most room.
    void Rise(CameraOrbitComponent& orbit, const CommonUtilities::Vector3<float>& origin, float room) const;
    // The camera no further out along its line from the point it looks at than the first static thing on
    // it, moved there at once; nothing when that point cannot be reached from the sweep's origin.
    void KeepClear(CameraOrbitComponent& orbit, const CommonUtilities::Vector3<float>& origin) const;
};
