/*
 * Turns the player's state into settings on the orbit component beside it, then shakes the
 * camera's own transform. Update's steps run in order and later ones win: the take-off lock or its
 * release on the ground, then gliding, then charging, with UpdateShake last. The height lock and
 * look offset are left standing between updates, while the yaw hold is cleared and set anew in
 * each. Trauma gathers through AddTrauma and drains in UpdateShake.
 */
#include "game/gameplay/camera/CameraAssistComponent.h"

#include <algorithm>
#include <cmath>

#include "engine/world/Actor.h"
#include "game/gameplay/camera/CameraInputState.h"
#include "game/gameplay/camera/CameraMath.h"
#include "game/gameplay/camera/CameraOrbitComponent.h"
#include "game/gameplay/player/PlayerStateComponent.h"

namespace
{
using Vec3 = CommonUtilities::Vector3<float>;

const Vec3 StandingLookOffset{0.0f, 190.0f, 0.0f};
const Vec3 GlidingLookOffset{0.0f, 50.0f, 0.0f};
// Gliding hands the yaw follow only this share of the frame's time, so 0.016 s counts as 0.0048 s;
// charging hands it the whole.
constexpr float GlideTurnTimeScale = 0.3f;
constexpr float StillMouse = 0.0001f;
}  // namespace

CameraAssistComponent::CameraAssistComponent(Actor* owner) : Component(owner) {}

CameraAssistComponent::~CameraAssistComponent() = default;

void CameraAssistComponent::AddTrauma(float amount)
{
    myTrauma = std::clamp(myTrauma + amount, 0.0f, 1.0f);
}

void CameraAssistComponent::Update(float deltaSeconds, const CameraInputState& input)
{
    auto* orbit = owner->GetComponent<CameraOrbitComponent>();
    // Returning here leaves out UpdateShake as well, so this call drains no trauma.
    if (!myEnabled || myPlayerState == nullptr || orbit == nullptr)
    {
        return;
    }
    const Actor& player = *myPlayerState->GetOwner();
    const float height = player.transform.GetPosition().y;
    const Vec3 forward = player.transform.GetForward().GetNormalized();
    orbit->ClearYawHold();

    // A take-off (not a charge) holds the followed height until landing or dropping below it.
    if (myPlayerState->HasJustLeftGround() && !myPlayerState->HasActiveAbility(AbilityKind::Charge))
    {
        myTakeoffHeight = height;
        orbit->SetHeightBand(myHeightBand);
        orbit->SetHeightLock(true, myTakeoffHeight);
        myHeightLockActive = true;
    }
    else if (!myPlayerState->IsAirborne())
    {
        orbit->SetHeightLock(false, 0.0f);
        myHeightLockActive = false;
        // Only being on the ground brings this offset back, so a glide that ends in the air keeps
        // the lower look until landing.
        orbit->SetDesiredOffset(StandingLookOffset);
    }
    if (myHeightLockActive && myTakeoffHeight > height)
    {
        orbit->SetHeightLock(false, 0.0f);
        myHeightLockActive = false;
    }
    if (myPlayerState->HasActiveAbility(AbilityKind::Glide))
    {
        orbit->SetDesiredOffset(GlidingLookOffset);
        // Turning with the mouse stops the heading follow for the frame.
        if (std::fabs(2.0f * input.myLookDelta[0]) < StillMouse)
        {
            orbit->AlignYawTowards(forward, deltaSeconds * GlideTurnTimeScale);
        }
        orbit->SetHeightLock(false, 0.0f);
        myHeightLockActive = false;
    }
    if (myPlayerState->HasActiveAbility(AbilityKind::Charge))
    {
        orbit->SetHeightLock(false, 0.0f);
        myHeightLockActive = false;
        orbit->AlignYawTowards(forward, deltaSeconds);
        orbit->SetYawHold();
    }
    UpdateShake(deltaSeconds);
}

void CameraAssistComponent::UpdateShake(float deltaSeconds)
{
    if (myTrauma <= 0.0f || owner->GetComponent<CameraOrbitComponent>() == nullptr)
    {
        return;
    }
    myTrauma = std::max(myTrauma - deltaSeconds * myTraumaDecay, 0.0f);
    if (myTrauma <= 0.0f)
    {
        return;
    }
    myShakeTime += deltaSeconds * myShakeFrequency;
    // Squaring keeps small trauma gentle: 0.5 gives a strength of 0.25, and 0.1 only 0.01.
    const float strength = myTrauma * myTrauma;
    // Each angle walks the noise along another axis and at another rate, so that yaw and pitch do
    // not swing together.
    const float yaw = CameraMath::GradientNoise2D(42.0f, myShakeTime * 0.5f) * myMaxShakeYaw * strength;
    const float pitch = CameraMath::GradientNoise2D(myShakeTime * 0.7f, 13.37f) * myMaxShakePitch * strength;
    // The camera turns about its own right and up axes; its position row stays.
    owner->transform = CameraMath::OrbitRotation(pitch * CameraOrbitComponent::RadiansPerDegree,
                                                 yaw * CameraOrbitComponent::RadiansPerDegree) *
                       owner->transform;
}
