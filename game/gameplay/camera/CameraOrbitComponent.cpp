/*
 * Keeps a camera behind a follow target by storing yaw, pitch, distance and a smoothed follow
 * point, and building the owner's transform from them. Rotation is written first and position
 * second, because the position is found by stepping back along the new forward row. The desired
 * offset and the collision distance are goals that later updates ease toward, while LimitDistance
 * and SetTargetOffset act at once. The blend back moves between two captured poses instead, then
 * hands its final distance and follow point to the orbit state.
 */
#include "game/gameplay/camera/CameraOrbitComponent.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "engine/assets/AssetRoots.h"
#include "engine/world/Actor.h"
#include "engine/world/components/CameraComponent.h"
#include "game/gameplay/DebugPanelRegistry.h"
#include "game/gameplay/TuningFile.h"
#include "game/gameplay/camera/CameraInputState.h"
#include "game/gameplay/camera/CameraMath.h"
#include "game/gameplay/player/PhysXPlayerControllerComponent.h"

namespace
{
const char* const PanelCategory = "Camera";
const char* const PanelName = "Orbit";
using Vec3 = CommonUtilities::Vector3<float>;
using CameraMath::DampTowards;
using CameraMath::DampTowardsVector3;
using CameraMath::OrbitRotation;

// The smoothing of the look input uses a fixed step, whatever the frame's length.
constexpr float SmoothingStep = 60.0f;
constexpr float ChargePitchSensitivityScale = 0.3f;
constexpr float FieldOfViewRate = 2.0f;
constexpr float FallViewFovWidening = 20.0f;
constexpr float FallViewRate = 3.0f;
constexpr float DistanceRate = 2.2f;
// Stretches the step rather than the rate: with DistanceRate 2.2 the distance closes at an
// effective 3.3 per second.
constexpr float DistanceStepScale = 1.5f;
// Halves the step of the follow easing: with myOffsetRate 6 the effective rate is 4 x 6 x 0.5 = 12
// per second.
constexpr float FollowStepScale = 0.5f;
constexpr float MinDistance = 0.1f;
constexpr float FastFallSpeed = 800.0f;
constexpr float FastFallRateBoost = 300.0f;
constexpr float StartPitch = 0.5235988f;  // 30 degrees, when the target is first followed
constexpr float ResetPitchShare = 0.2f;
constexpr float TinyLength = 0.0001f;

float Smoothing(float rate)
{
    // A rate of 6 gives 1 - exp(-0.1), about 0.095.
    return std::clamp(1.0f - std::exp(-rate / SmoothingStep), 0.0f, 1.0f);
}
}  // namespace

CameraOrbitComponent::CameraOrbitComponent(Actor* owner) : Component(owner)
{
    Subscribe<GameEvent::UpdateMouseSensitivity>([this](const GameEvent::UpdateMouseSensitivity& event)
                                                 { myMouseSensitivity = event.mySensitivity; });
    LoadOrbitVariables(ResolveAssetPath(TuningFilePath));
    // The limits are held in radians for the maths and in degrees for the panel and the tuning
    // file; deriving one from the other here makes both agree whether or not the file supplied
    // them.
    myMinPitch = myMinPitchRadians * DegreesPerRadian;
    myMaxPitch = myMaxPitchRadians * DegreesPerRadian;
    DebugPanelRegistry::Register(PanelCategory, PanelName, [this] { DrawOrbitPanel(); });
}

CameraOrbitComponent::~CameraOrbitComponent()
{
    // The panel and event callbacks capture this, so they must be gone before the component is.
    DebugPanelRegistry::Unregister(PanelCategory, PanelName);
    EndSubscriptions();
}

void CameraOrbitComponent::DrawOrbitPanel()
{
    if (ImGui::InputFloat("myMinPitch", &myMinPitch, 1.0f, 0.0f, "%.3f", 0))
    {
        myMinPitchRadians = myMinPitch * RadiansPerDegree;
        // The pitch clamps need their bounds in order, so a minimum raised past the maximum pushes
        // the maximum one degree above it: a minimum of 70 against a maximum of 65 gives 71.
        if (myMinPitch > myMaxPitch)
        {
            myMaxPitch = myMinPitch + 1.0f;
            myMaxPitchRadians = myMaxPitch * RadiansPerDegree;
        }
    }
    if (ImGui::InputFloat("myMaxPitch ", &myMaxPitch, 1.0f, 0.0f, "%.3f", 0))
    {
        myMaxPitchRadians = myMaxPitch * RadiansPerDegree;
        // Here too the maximum gives way: one typed below the minimum is lifted to the minimum
        // plus one degree.
        if (myMinPitch > myMaxPitch)
        {
            myMaxPitch = myMinPitch + 1.0f;
            myMaxPitchRadians = myMaxPitch * RadiansPerDegree;
        }
    }
    ImGui::InputFloat("PitchSensitivity ", &myPitchSensitivity, 0.01f, 0.0f, "%.3f", 0);
    ImGui::InputFloat("YawSensitivity ", &myYawSensitivity, 0.01f, 0.0f, "%.3f", 0);
    ImGui::InputFloat("myMinFov ", &myMinFov, 1.0f, 0.0f, "%.3f", 0);
    ImGui::InputFloat("myMaxFov ", &myMaxFov, 1.0f, 0.0f, "%.3f", 0);
    if (ImGui::Button("Save Movement Variables To JSON"))
    {
        SaveOrbitVariables(ResolveAssetPath(TuningFilePath));
    }
}

bool CameraOrbitComponent::LoadOrbitVariables(const std::filesystem::path& path)
{
    std::array<TuningFile::Value, 6> values = {{{"myMinFov", &myMinFov},
                                                {"myMaxFov", &myMaxFov},
                                                {"myYawSensitivity", &myYawSensitivity},
                                                {"myPitchSensitivity", &myPitchSensitivity},
                                                {"myMinPitch", &myMinPitch},
                                                {"myMaxPitch", &myMaxPitch}}};
    if (!TuningFile::Load(path, values))
    {
        return false;
    }
    // Indices 4 and 5 are the places of the pitch limits in the array above, so reordering it
    // means changing them here. The radians follow only when their key was read.
    if (values[4].read)
    {
        myMinPitchRadians = myMinPitch * RadiansPerDegree;
    }
    if (values[5].read)
    {
        myMaxPitchRadians = myMaxPitch * RadiansPerDegree;
    }
    return true;
}

bool CameraOrbitComponent::SaveOrbitVariables(const std::filesystem::path& path)
{
    // The keys must match those in LoadOrbitVariables for saved values to be read back. The pitch
    // limits are written in degrees.
    const std::array<TuningFile::Value, 6> values = {{{"myMinFov", &myMinFov},
                                                      {"myMaxFov", &myMaxFov},
                                                      {"myYawSensitivity", &myYawSensitivity},
                                                      {"myPitchSensitivity", &myPitchSensitivity},
                                                      {"myMinPitch", &myMinPitch},
                                                      {"myMaxPitch", &myMaxPitch}}};
    return TuningFile::Save(path, values);
}

float CameraOrbitComponent::GetFov() const
{
    const auto* camera = owner->GetComponent<CameraComponent>();
    // Without a camera component the easing starts from the minimum field of view, and SetFov does
    // nothing.
    return camera != nullptr ? camera->GetProjection().GetFov() : myMinFov;
}

void CameraOrbitComponent::SetFov(float degrees)
{
    if (auto* camera = owner->GetComponent<CameraComponent>())
    {
        camera->GetProjection().SetFov(degrees);
    }
}

void CameraOrbitComponent::SetTargetOffset(const Vec3& offset)
{
    // Setting both values moves the look point at once; changing the desired offset alone lets
    // UpdateOrbit ease toward it.
    myDesiredOffset = offset;
    myOffset = offset;
}

void CameraOrbitComponent::SetFollowTarget(Actor* target)
{
    myFollowTarget = target;
    if (target == nullptr)
    {
        return;
    }
    const Vec3 t = target->transform.GetPosition();
    // This start pose uses the current offset and distance, so the offset has to be set first. The
    // stored yaw and pitch are left alone: unless they are set afterwards or are both zero, the
    // next orbit update turns the camera to the old angles.
    owner->transform = OrbitRotation(StartPitch, std::numbers::pi_v<float>);
    owner->transform.SetPosition(t + myOffset - owner->transform.GetForward().GetNormalized() * myDistance);
    myFollowPoint = t;
    myDesiredOffset = myOffset;
}

void CameraOrbitComponent::SetFovRange(float minDegrees, float maxDegrees)
{
    myMinFov = minDegrees;
    myMaxFov = maxDegrees;
}

void CameraOrbitComponent::AlignYawToTarget()
{
    if (myFollowTarget == nullptr)
    {
        return;
    }
    const Vec3 f = myFollowTarget->transform.GetForward().GetNormalized();
    // The orbit's forward row then points the same way as the target's on the ground plane, which
    // puts the camera behind it.
    myYaw = f.LengthSqr() > 0.0f ? std::atan2(f.x, f.z) : 0.0f;
}

void CameraOrbitComponent::ResetPitch()
{
    // With the maximum at 65 degrees this is 13 degrees, looking slightly down.
    myPitch = ResetPitchShare * myMaxPitchRadians;
}

void CameraOrbitComponent::SetHeightLock(bool on, float height)
{
    myHeightLocked = on;
    if (on)
    {
        myLockHeight = height;
    }
}

void CameraOrbitComponent::SetHeightBand(float band)
{
    myHeightBand = std::max(band, 0.0f);
}

void CameraOrbitComponent::AlignYawTowards(const Vec3& direction, float t)
{
    if (CameraMath::FastLength(direction) <= TinyLength)
    {
        return;
    }
    const float goal = std::atan2(direction.x, direction.z);
    // Going through sine and cosine folds the difference into half a turn either way: from yaw 170
    // degrees to goal -170 the raw difference is -340, the folded one +20.
    const float delta = std::atan2(std::sin(goal - myYaw), std::cos(goal - myYaw));
    const float rate = 4.0f * myYawSensitivity;
    const float tc = std::clamp(t, 0.0f, 1.0f);
    if (rate > 0.0f && tc > 0.0f)
    {
        myYaw += delta * std::clamp(1.0f - std::exp(-rate * tc), 0.0f, 1.0f);
    }
    else
    {
        // With no sensitivity or no time to ease over, the whole turn is made at once.
        myYaw += delta;
    }
}

void CameraOrbitComponent::SetCollisionDistance(float distance)
{
    myTargetDistance =
        distance > myMaxDistance ? myMaxDistance : (distance < MinDistance ? MinDistance : distance);
}

void CameraOrbitComponent::LimitDistance(float distance)
{
    myDistance = std::min(myDistance, std::max(distance, MinDistance));
}

Vec3 CameraOrbitComponent::GetWantedBack() const
{
    // The fall view eases the transform toward straight down without touching myPitch, so the
    // direction has to come from the transform itself.
    if (myFallView)
    {
        return -owner->transform.GetForward().GetNormalized();
    }
    // Minus the forward row of the orbit orientation for the look input's pitch and yaw.
    const float c = std::cos(myPitch);
    return {-c * std::sin(myYaw), std::sin(myPitch), -c * std::cos(myYaw)};
}

void CameraOrbitComponent::SyncAnglesFromTransform()
{
    const Vec3 f = owner->transform.GetForward().GetNormalized();
    myYaw = std::atan2(f.x, f.z);
    myPitch = std::clamp(std::asin(std::clamp(f.y, -1.0f, 1.0f)), myMinPitchRadians, myMaxPitchRadians);
}

void CameraOrbitComponent::PlaceBehindFollowPoint(float deltaSeconds)
{
    // A step of zero or less puts the distance straight on its target. The clamp then holds the
    // result in range, even if myMaxDistance was lowered since the target was set.
    myDistance =
        std::clamp(DampTowards(myDistance, myTargetDistance, DistanceRate, deltaSeconds * DistanceStepScale),
                   MinDistance, myMaxDistance);
    owner->transform.SetPosition(myFollowPoint + myOffset -
                                 owner->transform.GetForward().GetNormalized() * myDistance);
}

void CameraOrbitComponent::UpdateOrbit(float deltaSeconds, const CameraInputState& input)
{
    if (myFollowTarget == nullptr)
    {
        return;
    }
    const Vec3 target = myFollowTarget->transform.GetPosition();
    const float d = std::clamp(deltaSeconds, 0.0f, 1.0f);
    if (myFallView)
    {
        // With a maximum of 70 degrees the fall view opens toward 90.
        float goal = myMaxFov + FallViewFovWidening;
        const float fov = GetFov();
        if (d > 0.0f)
        {
            goal = fov + (goal - fov) * std::clamp(1.0f - std::exp(-FallViewRate * d), 0.0f, 1.0f);
        }
        SetFov(goal);
        const Vec3 follow =
            DampTowardsVector3(myFollowPoint, target, 4.0f * myOffsetRate, deltaSeconds * FollowStepScale);
        // Only x and z follow, so the camera keeps its height while the target drops away below
        // it.
        myFollowPoint.x = follow.x;
        myFollowPoint.z = follow.z;
        // A quarter turn of pitch looks straight down; at a 1/60 s step the blend covers 5% of the
        // way. It also blends the position row, which PlaceBehindFollowPoint overwrites.
        owner->transform = CameraMath::LerpTransform(owner->transform,
                                                     OrbitRotation(std::numbers::pi_v<float> / 2.0f, myYaw),
                                                     std::clamp(FallViewRate * deltaSeconds, 0.0f, 1.0f));
        PlaceBehindFollowPoint(deltaSeconds);
        return;
    }

    // Both angles at exactly zero count as not yet set, so they are taken from the current pose.
    if (myYaw == 0.0f && myPitch == 0.0f)
    {
        SyncAnglesFromTransform();
    }
    float yawGoal = myYaw + myMouseSensitivity * myYawSensitivity * input.myLookDelta[0];
    float pitchGoal = myPitch + myMouseSensitivity * myPitchSensitivity * input.myLookDelta[1];
    myOffset = DampTowardsVector3(myOffset, myDesiredOffset, myOffsetRate, deltaSeconds);
    float lo = myMinPitchRadians;
    float hi = myMaxPitchRadians;
    if (!myYawHold)
    {
        if (myYawSensitivity > 0.0f)
        {
            // The goal is rebuilt from the current yaw on each update, so this share scales the
            // look input; the remainder is not carried into the next update.
            yawGoal = myYaw + (yawGoal - myYaw) * Smoothing(myYawSensitivity);
        }
        myYaw = yawGoal;
        if (myPitchSensitivity > 0.0f)
        {
            pitchGoal = myPitch + (pitchGoal - myPitch) * Smoothing(myPitchSensitivity);
        }
    }
    else
    {
        // While the player charges the heading is held and the pitch range halved.
        const float s = myPitchSensitivity * ChargePitchSensitivityScale;
        if (s > 0.0f)
        {
            pitchGoal = myPitch + (pitchGoal - myPitch) * Smoothing(s);
        }
        // A range of -5 to 65 degrees becomes -2.5 to 32.5, and a pitch outside it is pulled to
        // the nearer bound in this same update.
        lo *= 0.5f;
        hi *= 0.5f;
    }
    myPitch = std::clamp(pitchGoal, lo, hi);

    // The further the camera looks down, the wider its view.
    const float f = hi - lo > 0.0f ? (myPitch - lo) / (hi - lo) : 0.0f;
    float fovGoal = myMinFov + (myMaxFov - myMinFov) * std::clamp(f, 0.0f, 1.0f);
    const float fov = GetFov();
    if (d > 0.0f)
    {
        fovGoal = fov + (fovGoal - fov) * std::clamp(1.0f - std::exp(-FieldOfViewRate * d), 0.0f, 1.0f);
    }
    SetFov(fovGoal);
    owner->transform = OrbitRotation(myPitch, myYaw);

    // After a jump the followed height holds at the take-off height within the band above it.
    float height = target.y;
    if (myHeightLocked)
    {
        // With the lock at 100 and a band of 750, a target at 600 gives 100 and one at 900 gives
        // 850. A target below the lock gives 100 as well.
        height = target.y < myLockHeight + myHeightBand ? myLockHeight : myLockHeight + myHeightBand;
    }
    float rate = myHeightFollowRate;
    if (const auto* controller = myFollowTarget->GetComponent<PhysXPlayerControllerComponent>())
    {
        const float vy = controller->GetVelocity().y;
        if (vy < -FastFallSpeed)
        {
            // At a 1/60 s step this adds 5 to the rate, so the default of 3 becomes 8 and the
            // camera keeps up better with a fast fall.
            rate += FastFallRateBoost * deltaSeconds * std::clamp(std::fabs(vy) / FastFallSpeed, 0.0f, 1.0f);
        }
    }
    if (rate > 0.0f && deltaSeconds > 0.0f)
    {
        height = myFollowPoint.y +
                 (height - myFollowPoint.y) * std::clamp(1.0f - std::exp(-rate * deltaSeconds), 0.0f, 1.0f);
    }
    // The eased y is dropped, because the height has its own rate and lock above.
    const Vec3 follow =
        DampTowardsVector3(myFollowPoint, target, 4.0f * myOffsetRate, deltaSeconds * FollowStepScale);
    myFollowPoint = {follow.x, height, follow.z};
    PlaceBehindFollowPoint(deltaSeconds);
}

void CameraOrbitComponent::UpdateNoClip(float deltaSeconds, const CameraInputState& input)
{
    if (myFollowTarget == nullptr)
    {
        return;
    }
    if (myYaw == 0.0f && myPitch == 0.0f)
    {
        SyncAnglesFromTransform();
    }
    // Look input is scaled by the step here and applied without smoothing, mouse sensitivity or
    // pitch limits.
    myPitch += myPitchSensitivity * input.myLookDelta[1] * deltaSeconds;
    myYaw += myYawSensitivity * input.myLookDelta[0] * deltaSeconds;
    owner->transform = OrbitRotation(myPitch, myYaw);
    myFollowPoint = myFollowTarget->transform.GetPosition();
    owner->transform.SetPosition(myFollowPoint + myOffset -
                                 owner->transform.GetForward().GetNormalized() * myDistance);
}

void CameraOrbitComponent::BeginBlendBack()
{
    if (myFollowTarget == nullptr)
    {
        return;
    }
    myFollowTarget->SetActive(true);
    myBlendTimer = 0.0f;
    myBlendStart = owner->transform;
    myBlendStartPosition = owner->transform.GetPosition();
    const Vec3 f = myFollowTarget->transform.GetForward().GetNormalized();
    const float yaw = std::atan2(f.x, f.z);
    const float pitch =
        std::clamp(std::atan2(f.y, std::sqrt(f.x * f.x + f.z * f.z)), myMinPitchRadians, myMaxPitchRadians);
    // This pose holds a rotation only; its position is kept separately, at full distance behind
    // the look point.
    myBlendTarget = OrbitRotation(pitch, yaw);
    myBlendTargetPosition = myFollowTarget->transform.GetPosition() + myOffset -
                            myBlendTarget.GetForward().GetNormalized() * myMaxDistance;
}

void CameraOrbitComponent::UpdateBlendBack(float deltaSeconds, const CameraInputState&)
{
    // The timer stops the blend once it has run its time; BeginBlendBack sets it to zero to start
    // again.
    if (myFollowTarget == nullptr || myBlendTimer >= myBlendTime)
    {
        return;
    }
    myBlendTimer += deltaSeconds;
    // A zero blend time is over at once.
    const float t = myBlendTime > 0.0f ? std::clamp(myBlendTimer / myBlendTime, 0.0f, 1.0f) : 1.0f;
    owner->transform = CameraMath::LerpTransform(myBlendStart, myBlendTarget, t);
    // The target matrix carries no position of its own, so the blended position row is replaced by
    // a blend of the two stored positions.
    owner->transform.SetPosition(myBlendStartPosition + (myBlendTargetPosition - myBlendStartPosition) * t);
    if (t >= 1.0f)
    {
        FinishBlendBack();
    }
}

void CameraOrbitComponent::FinishBlendBack()
{
    SyncAnglesFromTransform();
    if (myFollowTarget == nullptr)
    {
        return;
    }
    const Vec3 t = myFollowTarget->transform.GetPosition();
    // Measuring from the look point lets the distance easing go on from where the blend ended. A
    // camera practically on that point keeps the previous distance.
    const float d = CameraMath::FastLength(owner->transform.GetPosition() - (t + myOffset));
    if (d > TinyLength)
    {
        myDistance = std::clamp(d, MinDistance, myMaxDistance);
    }
    myFollowPoint = t;
}
