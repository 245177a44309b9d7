#pragma once
#include <filesystem>

#include "engine/core/event/SafeListener.h"
#include "engine/core/events/GameEvents.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Vector3.h"
#include "engine/world/Component.h"

struct CameraInputState;

// The third-person camera of normal play: circles the followed actor (the player) at a distance, turned by
// the look input through smoothed yaw and pitch, widening its field of view as it looks down, following a
// smoothed point with a vertical hold after a jump, and shortened by the collision sweep. It has no update
// of its own: the camera controller runs it. Tuning comes from "Configuration/P_OrbitCameraVariables.json".
class CameraOrbitComponent : public Component, private Kiv::SafeListener
{
public:
    static constexpr const char* TuningFilePath = "Configuration/P_OrbitCameraVariables.json";
    static constexpr float RadiansPerDegree = 0.017453292f;
    static constexpr float DegreesPerRadian = 57.295776f;

    explicit CameraOrbitComponent(Actor* owner);
    ~CameraOrbitComponent() override;

    // Per-frame behaviour, run by the camera controller; nothing happens without a follow target.
    void UpdateOrbit(float deltaSeconds, const CameraInputState& input);
    void UpdateNoClip(float deltaSeconds, const CameraInputState& input);
    void BeginBlendBack();
    void UpdateBlendBack(float deltaSeconds, const CameraInputState& input);

    // Set-up by the level, and steering by the assist, the collision sweep and the deathzone.
    void SetTargetOffset(const CommonUtilities::Vector3<float>& offset);
    void SetFollowTarget(Actor* target);
    void SetFovRange(float minDegrees, float maxDegrees);
    void AlignYawToTarget();
    void ResetPitch();
    void SetDesiredOffset(const CommonUtilities::Vector3<float>& offset) { myDesiredOffset = offset; }
    void SetHeightLock(bool on, float height);
    void SetHeightBand(float band);
    void SetYawHold() { myYawHold = true; }
    void ClearYawHold() { myYawHold = false; }
    // Turns the yaw toward a heading the short way round, eased by the yaw sensitivity over t seconds.
    void AlignYawTowards(const CommonUtilities::Vector3<float>& direction, float t);
    void SetCollisionDistance(float distance);
    void ResetDistance() { myTargetDistance = myMaxDistance; }
    // The camera may sit no further out than this (the point where the sweep met an obstacle): it comes in
    // at once in front of something and eases out again.
    void LimitDistance(float distance);
    // The point the camera looks at, and the direction from it to where the camera goes when nothing is in
    // the way: at the look input's pitch (in the fall view, straight back from the turning camera).
    CommonUtilities::Vector3<float> GetLookPoint() const { return myFollowPoint + myOffset; }
    CommonUtilities::Vector3<float> GetWantedBack() const;
    bool IsFallView() const { return myFallView; }
    void SetFallView(bool on) { myFallView = on; }
    void SetYaw(float angle) { myYaw = angle; }

    // The tuning file: read at construction; written back (only the keys it already has) from a debug panel.
    bool LoadOrbitVariables(const std::filesystem::path& path);
    bool SaveOrbitVariables(const std::filesystem::path& path);
    // The tuning panel of the debug registry ("Camera"/"Orbit"), taken out with the component.
    void DrawOrbitPanel();

    // Angles in radians unless the name says degrees; distances in world units.
    Actor* myFollowTarget = nullptr;
    CommonUtilities::Vector3<float> myOffset;
    CommonUtilities::Vector3<float> myFollowPoint;
    CommonUtilities::Vector3<float> myDesiredOffset;
    float myMaxDistance = 800.0f;
    float myDistance = 800.0f;
    float myTargetDistance = 800.0f;
    float myYawSensitivity = 0.0f;
    float myPitchSensitivity = 0.0f;
    float myMouseSensitivity = 1.0f;
    float myYaw = 0.0f;    // 0 looks along +z
    float myPitch = 0.0f;  // positive looks down
    float myHeightFollowRate = 3.0f;
    float myOffsetRate = 6.0f;  // four times this is the horizontal follow rate
    float myMinPitchRadians = -0.08726646f;
    float myMinPitch = -5.0f;
    float myMaxPitchRadians = 1.134464f;
    float myMaxPitch = 65.0f;
    float myMinFov = 57.3f;  // degrees at the lowest pitch
    float myMaxFov = 57.3f;  // degrees at the highest pitch
    bool myHeightLocked = false;
    float myLockHeight = 0.0f;
    float myHeightBand = 750.0f;
    CommonUtilities::Matrix4x4<float> myBlendStart;
    CommonUtilities::Matrix4x4<float> myBlendTarget;
    CommonUtilities::Vector3<float> myBlendStartPosition;
    CommonUtilities::Vector3<float> myBlendTargetPosition;
    float myBlendTime = 2.0f;
    float myBlendTimer = 0.0f;
    bool myYawHold = false;   // set by the assist while the player charges
    bool myFallView = false;  // set by the deathzone

private:
    void SyncAnglesFromTransform();
    void FinishBlendBack();
    // Distance easing and the camera's position behind the follow point.
    void PlaceBehindFollowPoint(float deltaSeconds);
    float GetFov() const;
    void SetFov(float degrees);
};
