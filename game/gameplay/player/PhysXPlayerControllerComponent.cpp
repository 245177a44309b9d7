/*
 * Integrates the player's vertical speed, moves the capsule and writes its foot position back to
 * the actor. Each update keeps a set order: pending teleport, gravity and clamp, check for finite
 * values, move, ground and air bookkeeping, ceiling, then the position copy. Gravity depends on
 * the movement state and on the air time left by the previous update. The jump tuning is loaded on
 * construction and can be edited and saved from a debug panel.
 */
#include "game/gameplay/player/PhysXPlayerControllerComponent.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "engine/assets/AssetRoots.h"
#include "engine/world/Actor.h"
#include "engine/world/components/ControllerFilterCallback.h"
#include "engine/world/physics/CapsuleController.h"
#include "game/gameplay/DebugPanelRegistry.h"
#include "game/gameplay/player/PlayerStateComponent.h"

namespace
{
const char* const PanelCategory = "Player";
const char* const PanelName = "Jump";
constexpr float RiseClampFactor = 1.2f;
constexpr float StopSpeedSquared = 10.0f;
constexpr std::uint8_t StaticDynamicAndPreFilter = 7;
}  // namespace

PhysXPlayerControllerComponent::PhysXPlayerControllerComponent(Actor* owner)
    : PhysXCharacterControllerComponent(owner)
{
    LoadJumpVariables(ResolveAssetPath(JumpFilePath));
    // The callback captures this, so the panel must be unregistered before the object is gone; the
    // destructor does that.
    DebugPanelRegistry::Register(PanelCategory, PanelName, [this] { DrawJumpPanel(); });
}

PhysXPlayerControllerComponent::~PhysXPlayerControllerComponent()
{
    DebugPanelRegistry::Unregister(PanelCategory, PanelName);
}

// The result is added to the vertical speed, so a downward pull is a negative value. The order of
// the tests matters: the apex band comes before the second jump test, so a player who is not
// jumping gets the apex gravity too.
float PhysXPlayerControllerComponent::ChooseGravity(float vy, PlayerMovementState state) const
{
    const bool jumping = state == PlayerMovementState::Jumping;
    if (vy > 0.0f && jumping)
    {
        return jump.risingGravity;
    }
    if (vy >= -jump.apexHangThreshold && vy <= 0.0f)
    {
        return jump.apexGravityMultiplier * jump.risingGravity;
    }
    if (jumping)
    {
        return jump.fallingGravity;
    }
    // With the default values, 0.2 seconds of air time give a ramp of 0.5 and a factor of 0.25 *
    // 0.25 + 0.75 = 0.8125. The factor starts at 0.75 and approaches 1 at 0.4 seconds. A
    // fallRampTime of 0 fails this test, so the division never sees it.
    if (airTime < fallRampTime)
    {
        const float ramp = airTime / fallRampTime;
        return jump.fallingGravity * (ramp * ramp * (1.0f - initialFallMultiplier) + initialFallMultiplier);
    }
    return jump.fallingGravity;
}

void PhysXPlayerControllerComponent::Update(float dt)
{
    if (noClip)
    {
        return;
    }
    if (pendingFoot)
    {
        pendingFoot = false;
        SetFootPosition(pendingFootPosition);
    }
    if (controller == nullptr)
    {
        return;
    }
    if (gravityEnabled)
    {
        const auto* state = owner->GetComponent<PlayerStateComponent>();
        const PlayerMovementState movement =
            state != nullptr ? state->current.movementState : PlayerMovementState::Idle;
        velocity.y += dt * ChooseGravity(velocity.y, movement);
        // A NaN passes through both comparisons unchanged, which is why the check for finite
        // values has to come after this clamp.
        velocity.y = velocity.y < -MaxFallSpeed ? -MaxFallSpeed
                                                : std::min(velocity.y, RiseClampFactor * jump.jumpSpeed);
    }
    // Whatever fed the velocity, the capsule never moves by a value that is not a number.
    if (!std::isfinite(velocity.x) || !std::isfinite(velocity.y) || !std::isfinite(velocity.z))
    {
        velocity = {};
    }

    Kiv::ControllerFilterCallback filter;
    const std::uint8_t flags = controller->Move(velocity * dt, 0.0f, dt, StaticDynamicAndPreFilter, &filter);
    collidedDown = (flags & Kiv::ControllerCollisionFlag::Down) ? 1 : 0;
    collidedSides = (flags & Kiv::ControllerCollisionFlag::Sides) ? 1 : 0;
    collidedUp = (flags & Kiv::ControllerCollisionFlag::Up) ? 1 : 0;
    grounded = collidedDown != 0 && CheckGround();

    if (grounded)
    {
        airTime = 0.0f;
        // At 60 updates a second this pushes the capsule about 5 units down per move, so the next
        // move can touch the floor again and report a collision below.
        velocity.y = GroundPressSpeed;
    }
    else
    {
        airTime += dt;
        velocity.x *= AirDamping;
        velocity.z *= AirDamping;
    }
    if (collidedUp != 0 && velocity.y > 0.0f)
    {
        CheckCeiling();
    }
    // Each axis is tested alone against the square root of 10, about 3.16: a speed of 3 is zeroed
    // and a speed of 4 is kept.
    if (velocity.x * velocity.x < StopSpeedSquared)
    {
        velocity.x = 0.0f;
    }
    if (velocity.z * velocity.z < StopSpeedSquared)
    {
        velocity.z = 0.0f;
    }
    const CommonUtilities::Vector3<double> foot = controller->GetFootPosition();
    owner->transform.SetPosition(
        {static_cast<float>(foot.x), static_cast<float>(foot.y), static_cast<float>(foot.z)});
}

void PhysXPlayerControllerComponent::SetNoClip(bool on)
{
    noClip = on;
    velocity = {};
    if (!on)
    {
        // The capsule stayed put while the actor flew, so it is brought to the actor here. A foot
        // position still pending is applied by the next update and replaces this one.
        SetFootPosition(owner->transform.GetPosition());
    }
}

void PhysXPlayerControllerComponent::SetPendingFootPosition(const CommonUtilities::Vector3<float>& position)
{
    pendingFootPosition = position;
    pendingFoot = true;
}

void PhysXPlayerControllerComponent::DrawJumpPanel()
{
    bool derive = ImGui::InputFloat("Jump height", &jump.jumpHeight, 1.0f, 0.0f, "%.3f", 0);
    // The |= evaluates its right side even when derive is already true; a short-circuiting ||
    // would leave the later fields undrawn in the frame of an edit.
    derive |= ImGui::InputFloat("Jump to Peak", &jump.jumpTimeToPeak, 0.1f, 0.0f, "%.3f", 0);
    derive |= ImGui::InputFloat("Jump Time To Ground", &jump.jumpTimeToDescent, 0.1f, 0.0f, "%.3f", 0);
    ImGui::InputFloat("Apex ThreshHold", &jump.apexHangThreshold, 0.1f, 0.0f, "%.3f", 0);
    ImGui::InputFloat("Apex Gravity Multiplier", &jump.apexGravityMultiplier, 0.01f, 0.0f, "%.3f", 0);
    ImGui::InputFloat("Fall Ramp Time (s)", &fallRampTime, 0.05f, 0.0f, "%.3f", 0);
    ImGui::InputFloat("Initial Fall Mult", &initialFallMultiplier, 0.05f, 0.0f, "%.3f", 0);
    if (derive)
    {
        jump.Derive();
    }
    if (ImGui::Button("Save Jump Variables To JSON"))
    {
        SaveJumpVariables(ResolveAssetPath(JumpFilePath));
    }
}
