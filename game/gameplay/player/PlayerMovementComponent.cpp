/*
 * Turns the polled input into a velocity for the capsule controller, or into a direct change of
 * position in no-clip flight. Update is a chain of gates in order of priority: death and
 * cinematics, no-clip, camera mode, status, charge, glide, and last the plain run. The movement
 * helpers share the direction, moveX and moveY members, so these must be filled before the player
 * is turned or moved. The charge and glide branches depend on the ability kinds and the movement
 * state published in PlayerStateComponent, and moveAmount goes back there to tell running from
 * idle.
 */
#include "game/gameplay/player/PlayerMovementComponent.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "engine/assets/AssetRoots.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/core/audio/Audio.h"
#include "engine/world/Actor.h"
#include "engine/world/Scene.h"
#include "game/gameplay/DebugPanelRegistry.h"
#include "game/gameplay/TuningFile.h"
#include "game/gameplay/camera/CameraControllerComponent.h"
#include "game/gameplay/player/PhysXPlayerControllerComponent.h"
#include "game/gameplay/player/PlayerInputComponent.h"
#include "game/gameplay/player/PlayerStateComponent.h"

namespace
{
using Vec3 = CommonUtilities::Vector3<float>;

const char* const PanelCategory = "Player";
const char* const PanelName = "Movement";
constexpr float GlideSpeedFactor = 1.5f;
constexpr float AirTurnShare = 0.1f;
constexpr float ChargeTurnShare = 0.15f;
constexpr float MouseSteerThreshold = 0.5f;
// Lies above JumpHoldWindow, so once a jump has stopped rising, a later rise counts as past the
// window until a new jump restarts the timer.
constexpr float HoldWindowClosed = 999.0f;
// Just above zero, because UpdateJump takes a timer of zero to mean that no jump has started.
constexpr float HoldWindowStart = 0.001f;

// The sign of the last mouse flick, shared by every player for the whole process: a flick keeps the
// charge turning for one more frame.
float lastMouseSteer = 0.0f;

// Looked up anew on each call, and null when the scene has no such actor, which callers have to
// handle.
Actor* CameraActor()
{
    static const std::string tag = "camera";
    return FindFirstActorWithTag(tag);
}

// The horizontal part of a vector, normalised (zero stays zero).
Vec3 Flat(const Vec3& v)
{
    return Vec3{v.x, 0.0f, v.z}.GetNormalized();
}

// The limit is a squared length: 0.0001 stands for a length of 0.01. Shorter vectors are left as
// they are, not set to zero, and a limit of 0 normalises everything but the zero vector.
void NormaliseAbove(Vec3& v, float squaredLength)
{
    if (v.LengthSqr() > squaredLength)
    {
        v.Normalize();
    }
}
}  // namespace

PlayerMovementComponent::PlayerMovementComponent(Actor* owner) : Component(owner)
{
    // The load comes before glideSpeed is derived, so the glide follows the run speed from the
    // file: 450 gives 675.
    LoadMovementVariables(ResolveAssetPath(MovementFilePath));
    // The panel's callback holds this pointer, which is why the destructor has to unregister it.
    DebugPanelRegistry::Register(PanelCategory, PanelName, [this] { DrawMovementPanel(); });
    glideSpeed = runSpeed * GlideSpeedFactor;
    Subscribe(this, &PlayerMovementComponent::OnCinematicPlayerTransform);
}

PlayerMovementComponent::~PlayerMovementComponent()
{
    EndSubscriptions();
    DebugPanelRegistry::Unregister(PanelCategory, PanelName);
}

bool PlayerMovementComponent::LoadMovementVariables(const std::filesystem::path& path)
{
    // Ties each key to the field it fills. SaveMovementVariables needs the same keys, or saved
    // values would not be found again on the next load.
    std::array<TuningFile::Value, 4> values = {{{"myRunSpeed", &runSpeed},
                                                {"myChargeSpeed", &chargeSpeed},
                                                {"myGlideVertSpeed", &glideVerticalSpeed},
                                                {"myCoyoteResetTime", &coyoteTime}}};
    return TuningFile::Load(path, values);
}

bool PlayerMovementComponent::SaveMovementVariables(const std::filesystem::path& path)
{
    const std::array<TuningFile::Value, 4> values = {{{"myRunSpeed", &runSpeed},
                                                      {"myChargeSpeed", &chargeSpeed},
                                                      {"myGlideVertSpeed", &glideVerticalSpeed},
                                                      {"myCoyoteResetTime", &coyoteTime}}};
    return TuningFile::Save(path, values);
}

void PlayerMovementComponent::DrawMovementPanel()
{
    ImGui::InputFloat("Walk speed", &runSpeed, 10.0f, 0.0f, "%.3f", 0);
    ImGui::InputFloat("Charge speed ", &chargeSpeed, 10.0f, 0.0f, "%.3f", 0);
    ImGui::InputFloat("Coyote Time ", &coyoteTime, 0.01f, 0.0f, "%.3f", 0);
    if (ImGui::Button("Save Movement Variables To JSON"))
    {
        SaveMovementVariables(ResolveAssetPath(MovementFilePath));
    }
}

void PlayerMovementComponent::StopMoving(const Parts& parts, const Vec3& velocity)
{
    // Either part may be missing, as Update calls this before it has checked the controller.
    if (parts.controller != nullptr)
    {
        parts.controller->SetVelocity(velocity);
    }
    if (parts.state != nullptr)
    {
        parts.state->moveAmount = 0.0f;
    }
}

void PlayerMovementComponent::Update(float dt)
{
    const Parts parts{owner->GetComponent<PhysXPlayerControllerComponent>(),
                      owner->GetComponent<PlayerInputComponent>(),
                      owner->GetComponent<PlayerStateComponent>()};
    Actor* camera = CameraActor();
    const CameraControllerComponent* cameraController =
        camera != nullptr ? camera->GetComponent<CameraControllerComponent>() : nullptr;
    const bool hasMode = cameraController != nullptr;
    const CameraMode mode = hasMode ? cameraController->GetMode() : CameraMode::Orbit;

    // This doesn't end the update. With a Dead status the status check further down returns
    // without touching the velocity again, so the zero set here stands.
    if (parts.state != nullptr && parts.state->current.health < 1)
    {
        StopMoving(parts, {});
    }
    // The update goes on here too, so the airborne flag is still refreshed before the camera gate
    // returns. The downward speed brings a player caught in the air to the ground.
    if (hasMode && mode == CameraMode::Cinematic)
    {
        StopMoving(parts, {0.0f, CinematicPressSpeed, 0.0f});
    }
    if (parts.input == nullptr || parts.controller == nullptr)
    {
        return;
    }
    if (parts.input->GetState().noClip)
    {
        // Comes before the camera gate, so the flight works in every camera mode.
        FlyNoClip(parts, dt);
        return;
    }
    const bool grounded = parts.controller->IsGrounded();
    if (parts.state != nullptr)
    {
        // Reported before the camera gate, so the state also learns of landings while the player
        // isn't in control.
        parts.state->SetAirborne(!grounded);
    }
    // The player moves under its own control only behind the orbit camera; the free camera flies alone.
    if (!hasMode || (mode != CameraMode::Orbit && mode != CameraMode::Free))
    {
        return;
    }
    if (mode == CameraMode::Free)
    {
        StopMoving(parts, {});
        return;
    }
    const PlayerInputState& input = parts.input->GetState();
    moveX = input.moveX;
    moveY = input.moveY;

    // Any status takes control away. Damaged and Stunned replace the horizontal velocity with the
    // push, or with zero once the push is over, and keep the vertical speed so that a fall goes
    // on. The direction's vertical part is dropped: (0.6, 0.8, 0) pushes at 1200 along x, not
    // 2000.
    if (parts.state != nullptr && parts.state->current.status != PlayerStatus::None)
    {
        const PlayerStateRecord& record = parts.state->current;
        const float vy = parts.controller->GetVelocity().y;
        if (record.status == PlayerStatus::Damaged || record.status == PlayerStatus::Stunned)
        {
            const Vec3 push = record.knockback ? record.knockbackDirection * KnockbackSpeed : Vec3{};
            parts.controller->SetVelocity({push.x, vy, push.z});
        }
        parts.state->moveAmount = 0.0f;
        return;
    }
    // The charge is tested first and so wins when both abilities are active. The jump runs after
    // the charge or the glide has set its velocity, so a jump's vertical speed replaces theirs.
    if (parts.state != nullptr && parts.state->HasActiveAbility(AbilityKind::Charge))
    {
        UpdateCharge(parts, input.mouseX, dt);
        UpdateJump(parts, dt);
        return;
    }
    if (parts.state != nullptr && parts.state->HasActiveAbility(AbilityKind::Glide))
    {
        UpdateGlide(parts, dt);
        UpdateJump(parts, dt);
        return;
    }
    Run(parts, grounded, dt);
}

// Moves the actor's transform directly instead of setting a controller velocity. The vertical part
// is added after normalising, so flying forward while climbing is faster than either alone, and
// holding both vertical buttons cancels out. With chargeSpeed at 1000, holding the charge button
// gives 2000 units per second.
void PlayerMovementComponent::FlyNoClip(const Parts& parts, float dt)
{
    const PlayerInputState& input = parts.input->GetState();
    moveX = input.moveX;
    moveY = input.moveY;
    ComputeFlyDirection();
    NormaliseAbove(direction, 0.0001f);
    TurnTowardsDirection(dt);
    direction.y += input.jumpHeld ? 1.0f : 0.0f;
    direction.y -= input.noClipDescendHeld ? 1.0f : 0.0f;
    const float boost = input.chargeHeld ? 2.0f : 1.0f;
    owner->transform.SetPosition(owner->transform.GetPosition() + direction * (chargeSpeed * dt * boost));
}

// Builds the direction in stages: from the camera, then mixed with the present course in the air,
// then laid along the slope. Only x and z of the result set the speed.
void PlayerMovementComponent::Run(const Parts& parts, bool grounded, float dt)
{
    PhysXPlayerControllerComponent& controller = *parts.controller;
    groundNormal = controller.GetGroundNormal();
    const bool noInput = moveX == 0.0f && moveY == 0.0f;
    // Cleared first and set to 1 further down if a direction remains. In the air that can happen
    // without input, because SteerInAir keeps the present course.
    if (noInput && parts.state != nullptr &&
        parts.state->current.movementState != PlayerMovementState::Gliding &&
        !parts.state->HasActiveAbility(AbilityKind::Charge) &&
        !parts.state->HasActiveAbility(AbilityKind::Glide))
    {
        parts.state->moveAmount = 0.0f;
    }
    ComputeGroundDirection();
    if (!grounded)
    {
        SteerInAir(controller, dt);
    }
    if (controller.CheckGround())
    {
        groundNormal = controller.GetGroundNormal();
        // Removing the part along the normal leaves a direction in the slope's plane. With normal
        // (0.6, 0.8, 0) and direction (1, 0, 0) the dot product is 0.6, leaving (0.64, -0.48, 0),
        // which normalises to (0.8, -0.6, 0). At 450 the horizontal speed is then 360.
        direction -= groundNormal * direction.Dot(groundNormal);
        direction.Normalize();
    }
    if (direction.LengthSqr() > 0.0f && parts.state != nullptr)
    {
        parts.state->moveAmount = 1.0f;
    }
    TurnTowardsDirection(dt);
    // The jump comes before the final velocity, which reads the vertical speed back from the
    // controller and so preserves a jump started here.
    UpdateJump(parts, dt);
    controller.SetVelocity({runSpeed * direction.x, controller.GetVelocity().y, runSpeed * direction.z});
}

// The camera's axes are flattened, so its pitch doesn't slow the run. The right axis is
// subtracted: with right at (1, 0, 0), a moveX of 1 heads for (-1, 0, 0). A slightly tilted stick
// still gives a full-length direction. Without a camera the direction is zero.
void PlayerMovementComponent::ComputeGroundDirection()
{
    const Actor* camera = CameraActor();
    if (camera == nullptr)
    {
        direction = {};
        return;
    }
    const Vec3 forward = Flat(camera->transform.GetForward());
    const Vec3 right = Flat(camera->transform.GetRight());
    direction = {forward.x * moveY - right.x * moveX, 0.0f, forward.z * moveY - right.z * moveX};
    NormaliseAbove(direction, 0.0f);
}

// Unlike the ground version this keeps the camera's pitch, so flying forward while looking up
// climbs.
void PlayerMovementComponent::ComputeFlyDirection()
{
    const Actor* camera = CameraActor();
    if (camera == nullptr)
    {
        direction = {};
        return;
    }
    const Vec3 forward = camera->transform.GetForward().GetNormalized();
    const Vec3 right = camera->transform.GetRight().GetNormalized();
    direction = forward * moveY - right * moveX;
    NormaliseAbove(direction, 0.0f);
}

// Turns by a share of the angle still open, so the turn slows as it nears its goal. With turnRate
// 10 and t 0.016 the share is 0.16, and a gap of 90 degrees closes by 14.4. Callers pass a reduced
// t for a lazier turn.
void PlayerMovementComponent::TurnTowardsDirection(float t)
{
    if (direction.x == 0.0f && direction.z == 0.0f)
    {
        return;
    }
    const Vec3 wanted = Flat(direction);
    CommonUtilities::Matrix4x4<float>& transform = owner->transform;
    Vec3 facing = transform.GetForward().GetNormalized();
    facing.y = 0.0f;
    if (facing.LengthSqr() > 0.0f)
    {
        facing.Normalize();
        // Rounding can push the dot product of two unit vectors just past 1, where acos returns
        // NaN, so it is clamped first.
        const float angle = std::acos(std::clamp(wanted.Dot(facing), -1.0f, 1.0f));
        if (std::fabs(angle) > 0.0001f)
        {
            // The sign of this cross product picks the shorter way round: facing +z and wanting +x
            // gives 1, a positive rotation. Exactly opposite directions give 0 and also turn
            // positively.
            const float side = wanted.x * facing.z - wanted.z * facing.x;
            const float step = angle * turnRate * t;
            transform.RotateY(side < 0.0f ? -step : step);
        }
        return;
    }
    // Facing straight up or down: stand upright toward the direction.
    transform.SetRow(0, {wanted.z, 0.0f, -wanted.x, 0.0f});
    transform.SetRow(1, {0.0f, 1.0f, 0.0f, 0.0f});
    transform.SetRow(2, {wanted.x, 0.0f, wanted.z, 0.0f});
}

// Adds the unit course to the unit input direction and normalises the sum: flying along +x with
// input along +z gives about (0.71, 0, 0.71). Without input the course stays as it is. Input
// straight against the course cancels it to zero, which stops the horizontal motion before it can
// reverse.
void PlayerMovementComponent::SteerInAir(const PhysXPlayerControllerComponent& controller, float dt)
{
    const Vec3 velocity = controller.GetVelocity();
    Vec3 course{velocity.x, 0.0f, velocity.z};
    NormaliseAbove(course, 0.00001f);
    Vec3 steer = course + Vec3{direction.x, 0.0f, direction.z};
    NormaliseAbove(steer, 0.00001f);
    direction = {steer.x, 0.0f, steer.z};
    NormaliseAbove(direction, 0.0001f);
    TurnTowardsDirection(dt * AirTurnShare);
}

// Charges at full speed wherever the player faces; moveY has no part in it and input only turns
// the player. Mouse and stick are combined and limited to one unit, so with turnRate 10 the
// fastest turn is 10 * 0.15 = 1.5 radians per second. A mouse sign of 1 with a moveX of 1 cancels
// to straight ahead.
void PlayerMovementComponent::UpdateCharge(const Parts& parts, float mouseX, float dt)
{
    if (parts.state == nullptr)
    {
        return;
    }
    parts.state->moveAmount = 1.0f;
    float sign = 0.0f;
    if (std::fabs(mouseX) >= MouseSteerThreshold)
    {
        sign = mouseX > 0.0f ? 1.0f : -1.0f;
        lastMouseSteer = sign;
    }
    else
    {
        // A small mouse value reuses the last flick's sign once, then clears it, so the turn
        // doesn't carry on.
        sign = lastMouseSteer;
        lastMouseSteer = 0.0f;
    }
    const float steer = std::clamp(sign - moveX, -1.0f, 1.0f);
    const float yaw = steer * turnRate * ChargeTurnShare * dt;
    if (std::fabs(yaw) > 0.0001f)
    {
        owner->transform.RotateY(yaw);
    }
    Vec3 forward = Flat(owner->transform.GetForward());
    PhysXPlayerControllerComponent& controller = *parts.controller;
    if (controller.CheckGround())
    {
        groundNormal = controller.GetGroundNormal();
        forward -= groundNormal * forward.Dot(groundNormal);
        forward.Normalize();
    }
    controller.SetVelocity({chargeSpeed * forward.x, controller.GetVelocity().y, chargeSpeed * forward.z});
}

// Steers by the player's own axes, not the camera's, so holding moveX keeps the player turning.
// Backward input is cut to zero.
void PlayerMovementComponent::UpdateGlide(const Parts& parts, float dt)
{
    moveY = std::max(moveY, 0.0f);
    const Vec3 forward = owner->transform.GetForward().GetNormalized();
    const Vec3 right = owner->transform.GetRight().GetNormalized();
    direction = forward * moveY - right * moveX;
    NormaliseAbove(direction, 0.0001f);
    TurnTowardsDirection(dt * AirTurnShare);
    if (parts.state == nullptr)
    {
        return;
    }
    PhysXPlayerControllerComponent& controller = *parts.controller;
    // The ability can be active before the state component has derived Gliding, which needs the
    // player airborne and free of any status. Until then the gravity stays on and no glide
    // velocity is set.
    if (parts.state->current.movementState != PlayerMovementState::Gliding)
    {
        controller.SetGravityEnabled(true);
        return;
    }
    // The vertical speed is fixed while gliding, and gravity would add to it. RestoreGravity is
    // the counterpart once the glide ends.
    controller.SetGravityEnabled(false);
    Vec3 heading{owner->transform.GetForward().x, 0.0f, owner->transform.GetForward().z};
    NormaliseAbove(heading, 0.0001f);
    controller.SetVelocity({glideSpeed * heading.x, -glideVerticalSpeed, glideSpeed * heading.z});
}

// Runs in three steps: refresh the right to jump, start a jump if one is wanted, then shorten the
// rise if the button is up. It needs both controller and input, which Update has checked.
void PlayerMovementComponent::UpdateJump(const Parts& parts, float dt)
{
    PhysXPlayerControllerComponent& controller = *parts.controller;
    const PlayerInputState& input = parts.input->GetState();
    const bool grounded = controller.IsGrounded();
    if (grounded)
    {
        coyoteTimer = coyoteTime;
        coyoteAvailable = true;
        // Re-arming takes ground contact and a button that is up, so holding the button through a
        // landing doesn't repeat the jump.
        if (input.jumpReleased)
        {
            jumpArmed = true;
        }
    }
    else if (coyoteTimer > 0.0f)
    {
        coyoteTimer -= dt;
        if (coyoteTimer <= 0.0f)
        {
            coyoteTimer = 0.0f;
            coyoteAvailable = false;
        }
    }
    const bool coyote = coyoteTimer > 0.0f && coyoteAvailable;
    // The held button counts as well as the press, so a press made late in a fall still jumps on
    // landing, provided the jump is armed.
    const bool wantsJump = input.jumpPressed || (coyoteTimer > 0.0f && input.jumpHeld && coyoteAvailable);
    if (wantsJump && (grounded || coyote) && jumpArmed)
    {
        jumpStartPosition = owner->transform.GetPosition();
        // After a jump from the ground the coyote timer is still running, and this flag is what
        // stops a second jump in the air.
        jumpArmed = false;
        jumpHoldTimer = HoldWindowStart;
        jumpHoldOver = false;
        if (auto* audio = Kiv::ServiceRegistry::Get<Kiv::Audio>())
        {
            audio->PlayOneShot(JumpSound);
        }
        const Vec3 velocity = controller.GetVelocity();
        controller.SetVelocity({velocity.x, controller.GetJumpTuning().jumpSpeed, velocity.z});
        if (!grounded)
        {
            coyoteAvailable = false;
            coyoteTimer = 0.0f;
        }
    }
    // Counts the time spent rising. Reaching JumpHoldWindow ends the chance to cut the jump short.
    if (jumpHoldTimer > 0.0f)
    {
        if (controller.GetVelocity().y > 0.0f)
        {
            jumpHoldTimer += dt;
            if (jumpHoldTimer >= JumpHoldWindow)
            {
                jumpHoldOver = true;
            }
        }
        else
        {
            jumpHoldTimer = HoldWindowClosed;
        }
    }
    Vec3 velocity = controller.GetVelocity();
    if (input.jumpReleased && jumpHoldTimer > 0.0f && !jumpHoldOver && velocity.y > 0.0f)
    {
        const Kiv::JumpTuning& tuning = controller.GetJumpTuning();
        const float risen = owner->transform.GetPosition().y - jumpStartPosition.y;
        // The height still allowed for a shortened jump. The speed that just reaches it is sqrt(-2
        // * gravity * remaining), so risingGravity has to be negative. With a fraction of 0.5, a
        // height of 200 and 20 already risen, 80 remain; a gravity of -1000 then gives a speed of
        // 400.
        const float remaining = controller.jumpCutFraction * tuning.jumpHeight - risen;
        if (remaining >= 0.0f)
        {
            velocity.y = std::sqrt(-2.0f * tuning.risingGravity * remaining);
        }
        else if (velocity.y > tuning.jumpSpeed * 0.5f)
        {
            velocity.y = tuning.jumpSpeed * 0.5f;
        }
        controller.SetVelocity(velocity);
    }
}

void PlayerMovementComponent::StartCharge()
{
    const Actor* camera = CameraActor();
    if (camera == nullptr)
    {
        return;
    }
    const Vec3 cameraForward = Flat(camera->transform.GetForward());
    const Vec3 facing = Flat(owner->transform.GetForward());
    float angle = std::acos(std::clamp(cameraForward.Dot(facing), -1.0f, 1.0f));
    // acos gives no side, so the cross product supplies the sign. Facing +z with the camera
    // looking along -x gives -1, hence a turn of -90 degrees.
    if (facing.z * cameraForward.x - facing.x * cameraForward.z < 0.0f)
    {
        angle = -angle;
    }
    owner->transform.RotateY(angle);
}

void PlayerMovementComponent::RestoreGravity()
{
    if (auto* controller = owner->GetComponent<PhysXPlayerControllerComponent>())
    {
        controller->SetGravityEnabled(true);
    }
}

void PlayerMovementComponent::OnCinematicPlayerTransform(const GameEvent::CinematicPlayerTransform& event)
{
    if (auto* controller = owner->GetComponent<PhysXPlayerControllerComponent>())
    {
        // The controller gets the position too, as the capsule has to follow the actor. The
        // rotation reaches the actor through the transform alone.
        controller->SetPendingFootPosition(event.myTransform.myMatrix.GetPosition());
    }
    owner->transform = event.myTransform.myMatrix;
}
