/*
 * Keeps the player's health, status and movement state, and drives the animator flags, effects and
 * sounds from them. Each Update counts down the status, respawns a player without health once no
 * status is left, derives the movement state, feeds the animator and finally copies the current
 * record to the previous one. Much of the logic looks for differences between those two records,
 * so that order matters. Damage arrives between updates through TakeDamage, LoseHealth or
 * SetStatus. The movement component supplies the airborne flag and moveAmount, and reads status
 * and movement state back.
 */
#include "game/gameplay/player/PlayerStateComponent.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/assets/AnimationPlayer.h"
#include "engine/assets/animation/AnimatorComponent.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/core/audio/Audio.h"
#include "engine/core/event/Event.h"
#include "engine/core/events/GameEvents.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/vfx/VFXManager.h"
#include "engine/world/Actor.h"
#include "engine/world/Scene.h"
#include "engine/world/level/LevelManager.h"
#include "game/gameplay/camera/CameraAssistComponent.h"
#include "game/gameplay/camera/CameraControllerComponent.h"
#include "game/gameplay/player/PhysXPlayerControllerComponent.h"
#include "game/gameplay/player/PlayerAbilityComponent.h"
#include "game/progress/CheckpointManager.h"

namespace
{
using Vec3 = CommonUtilities::Vector3<float>;

constexpr std::uint32_t HitSound = 6;
constexpr std::uint32_t RespawnSound = 7;
constexpr std::uint32_t LandedSound = 14;
constexpr float RunningMoveAmount = 0.1f;
constexpr float RunStopSeconds = 0.5f;
constexpr float LandedAirSeconds = 0.1f;
constexpr float ChargeEffectSeconds = 0.1f;
constexpr float KnockbackShare = 0.75f;  // of the status time left when the push ends
constexpr float HitTrauma = 2.0f;

Actor* CameraActor()
{
    static const std::string tag = "camera";
    return FindFirstActorWithTag(tag);
}

// A missing camera or a camera without a controller counts as no cinematic.
bool InCinematic(Actor* camera)
{
    const CameraControllerComponent* controller =
        camera != nullptr ? camera->GetComponent<CameraControllerComponent>() : nullptr;
    return controller != nullptr && controller->GetMode() == CameraMode::Cinematic;
}

void PlaySound(std::uint32_t id)
{
    if (auto* audio = Kiv::ServiceRegistry::Get<Kiv::Audio>())
    {
        audio->PlayOneShot(id);
    }
}

// Returns null without an effects manager. Carries recognises an effect by the address of the
// transform it follows, so pass the actor's or socket's own matrix, not a copy.
Kiv::VFXActor* Spawn(const char* pool, const CommonUtilities::Matrix4x4<float>& at, bool follow)
{
    auto* effects = Kiv::ServiceRegistry::Get<Kiv::VFXManager>();
    return effects != nullptr ? effects->Spawn(pool, &at, nullptr, follow) : nullptr;
}

// Takes the pointer by reference and clears it, so that repeated calls do nothing and the null
// tells the spawning code that it may start a new effect.
void EndLoop(Kiv::VFXActor*& effect)
{
    if (effect != nullptr)
    {
        effect->EndLoop();
        effect = nullptr;
    }
}

void StopNow(Kiv::VFXActor*& effect)
{
    if (effect != nullptr)
    {
        effect->Stop();
        effect = nullptr;
    }
}

// The clip the base layer plays, when it is the named one.
const AnimationPlayer* ClipNamed(const Kiv::AnimatorComponent& animator, const char* name)
{
    const AnimationPlayer* player = animator.GetCurrentAnimation(0);
    if (player == nullptr || player->GetAnimation() == nullptr || player->GetAnimation()->Name != name)
    {
        return nullptr;
    }
    return player;
}

bool Has(const std::vector<AbilityKind>& kinds, AbilityKind kind)
{
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// The socket's transform; the actor's own when the model lacks the socket, so a model without it still
// shows the effect instead of failing.
const CommonUtilities::Matrix4x4<float>& SocketOr(const Kiv::AnimatorComponent& animator, const char* socket,
                                                  const CommonUtilities::Matrix4x4<float>& fallback)
{
    // The skeleton lists its sockets with this suffix, while GetSocketTransform is given the bare
    // name.
    const std::string name = std::string(socket) + "_socket";
    return animator.GetSkeleton().sockets.contains(name) ? animator.GetSocketTransform(socket) : fallback;
}
}  // namespace

PlayerStateComponent::PlayerStateComponent(Actor* owner) : Component(owner) {}

PlayerStateComponent::~PlayerStateComponent() = default;

// Replaces whatever status was running. The total is kept beside the remaining time because
// TickStatus measures the knockback against it.
void PlayerStateComponent::SetStatus(PlayerStatus status, float seconds)
{
    current.status = status;
    current.statusRemaining = seconds;
    current.statusTotal = seconds;
}

// Needs a Damaged or Stunned status beside it: the movement applies the push in those two, and
// TickStatus ends it.
void PlayerStateComponent::SetKnockback(const Vec3& direction)
{
    current.knockback = true;
    current.knockbackDirection = direction.GetNormalized();
}

// True for an effect that follows this player, either the actor's transform or one of its
// animator's sockets.
bool PlayerStateComponent::Carries(const Kiv::VFXActor* effect) const
{
    const CommonUtilities::Matrix4x4<float>* target = effect != nullptr ? effect->GetFollowTarget() : nullptr;
    if (target == nullptr)
    {
        return false;
    }
    const auto* animator = owner->GetComponent<Kiv::AnimatorComponent>();
    return target == &owner->transform || (animator != nullptr && animator->IsSocketTransform(target));
}

bool PlayerStateComponent::HasActiveAbility(AbilityKind kind) const
{
    return Has(current.activeKinds, kind);
}

// Everything but health, status and remaining time returns to its default, in both records. Update
// calls this in every cinematic frame, so a running status still counts down, but without its
// knockback.
void PlayerStateComponent::ResetRecords()
{
    const std::int32_t health = current.health;
    const PlayerStatus status = current.status;
    const float remaining = current.statusRemaining;
    current = PlayerStateRecord{};
    previous = PlayerStateRecord{};
    current.health = health;
    current.status = status;
    current.statusRemaining = remaining;
}

// Takes health without a status, knockback or camera shake. If this was the last point and no
// status is running, the next Update respawns the player with no death phase.
void PlayerStateComponent::LoseHealth()
{
    if (invulnerable)
    {
        return;
    }
    PlaySound(HitSound);
    --current.health;
}

// Ignored when the player is dead or invulnerable. During a cinematic a hit plays its sound and
// effect but costs nothing. Otherwise it takes one point and starts either the Damaged or the Dead
// status.
void PlayerStateComponent::TakeDamage(const Vec3& hitPosition)
{
    if (current.health <= 0 || invulnerable)
    {
        return;
    }
    PlaySound(HitSound);
    Spawn("HitVFX", owner->transform, true);
    Actor* camera = CameraActor();
    if (InCinematic(camera))
    {
        return;
    }
    if (CameraAssistComponent* assist =
            camera != nullptr ? camera->GetComponent<CameraAssistComponent>() : nullptr)
    {
        assist->AddTrauma(HitTrauma);
    }
    --current.health;
    current.knockback = true;
    // Points from the hit to the player: a player at (10, 0, 0) hit from (7, 0, -4) is pushed
    // along (0.6, 0, 0.8).
    current.knockbackDirection = (owner->transform.GetPosition() - hitPosition).GetNormalized();
    if (current.health > 0)
    {
        SetStatus(PlayerStatus::Damaged, DamagedSeconds);
        return;
    }
    const Vec3 position = owner->transform.GetPosition();
    // Looks at the attacker's side at the player's own height, so the body turns without tilting.
    owner->transform.LookAt({hitPosition.x, position.y, hitPosition.z});
    current.knockback = false;
    SetStatus(PlayerStatus::Dead, DeadSeconds);
}

void PlayerStateComponent::DeactivateAbilities()
{
    if (auto* abilities = owner->GetComponent<PlayerAbilityComponent>())
    {
        abilities->DeactivateAll();
    }
}

// Invulnerability is raised here on each tick with a status and dropped when the status runs out.
// With no status the method returns at once and leaves the flag as it is.
void PlayerStateComponent::TickStatus(float dt)
{
    if (current.status == PlayerStatus::None)
    {
        return;
    }
    current.statusRemaining -= dt;
    invulnerable = true;
    if (current.statusRemaining <= 0.0f)
    {
        current.status = PlayerStatus::None;
        current.statusRemaining = 0.0f;
        current.statusTotal = 0.0f;
        current.knockback = false;
        current.knockbackDirection = {};
        invulnerable = false;
    }
    // Tests the status after the countdown, so a status that has just run out goes to the None
    // case. That is the one way to reach it, and it makes it the place to end the stun effect.
    switch (current.status)
    {
        case PlayerStatus::None:
            EndLoop(stunEffect);
            break;
        case PlayerStatus::Damaged:
        case PlayerStatus::Stunned:
            // Repeated every tick, so an ability started during the status is stopped again.
            DeactivateAbilities();
            current.movementState = PlayerMovementState::Idle;
            // With a status of 2 seconds the push ends once less than 1.5 remain, which is after
            // the first half second.
            if (current.knockback && current.statusRemaining < KnockbackShare * current.statusTotal)
            {
                current.knockback = false;
            }
            if (current.status == PlayerStatus::Stunned && stunEffect == nullptr)
            {
                stunEffect = Spawn("StunnedVFX", owner->transform, true);
            }
            break;
        case PlayerStatus::Dead:
            DeactivateAbilities();
            break;
    }
}

// Puts the player at the checkpoint, aligns the camera, refills the health and asks for the level
// to be loaded again. Without a checkpoint manager the player is healed where it stands and no
// load is requested.
void PlayerStateComponent::Respawn()
{
    auto* checkpoints = Kiv::ServiceRegistry::Get<Kiv::CheckpointManager>();
    if (checkpoints != nullptr)
    {
        const CommonUtilities::Matrix4x4<float> checkpoint = checkpoints->GetCheckpointTransform().myMatrix;
        owner->transform = checkpoint;
        if (auto* controller = owner->GetComponent<PhysXPlayerControllerComponent>())
        {
            // The capsule has to move along with the actor's transform.
            controller->SetFootPosition(checkpoint.GetPosition());
        }
        if (Actor* camera = CameraActor())
        {
            // The camera looks the way the checkpoint faces, turned about the vertical only.
            const Vec3 facing = checkpoint.GetForward().GetNormalized();
            // Zero for a checkpoint facing +z, 90 degrees for +x. In the second case c is 0 and s
            // is 1, so the camera's forward row becomes +x and its right row -z.
            const float angle = std::atan2(facing.x, facing.z);
            const float c = std::cos(angle);
            const float s = std::sin(angle);
            CommonUtilities::Matrix4x4<float>& view = camera->transform;
            // Read from the row lengths before the rows are overwritten, because the new rotation
            // is built from unit vectors and would lose the scale.
            const Vec3 scale{view.GetRight().Length(), view.GetUp().Length(), view.GetForward().Length()};
            view.SetRow(0, {c * scale.x, 0.0f, -s * scale.x, 0.0f});
            view.SetRow(1, {0.0f, scale.y, 0.0f, 0.0f});
            view.SetRow(2, {s * scale.z, 0.0f, c * scale.z, 0.0f});
            camera->scale = scale;
        }
    }
    // Without the refill Update would find no health and no status in the next frame and respawn
    // again.
    current.health = PlayerStateRecord::FullHealth;
    PlaySound(RespawnSound);
    // The level restarts at the checkpoint reached (the reload places the player there while the level
    // keeps its checkpoint), not at its beginning.
    auto* levels = Kiv::ServiceRegistry::Get<Kiv::LevelManager>();
    if (levels != nullptr && checkpoints != nullptr)
    {
        Kiv::Event::Dispatch(
            GameEvent::RequestBeginLoadLevel{levels->GetCurrentLevelIndex(), GameEvent::NoLevel, false});
    }
}

// A status wins over everything and gives Idle. On the ground moveAmount decides, even with the
// glide active, so Gliding needs the player in the air. Otherwise the sign of the vertical speed
// decides, and a speed of zero or a missing controller counts as Falling.
void PlayerStateComponent::DeriveMovementState()
{
    if (current.status != PlayerStatus::None)
    {
        current.movementState = PlayerMovementState::Idle;
        return;
    }
    if (!current.airborne)
    {
        current.movementState =
            moveAmount > RunningMoveAmount ? PlayerMovementState::Running : PlayerMovementState::Idle;
        if (walkDust == nullptr && moveAmount > RunningMoveAmount)
        {
            walkDust = Spawn("SmallerWalkVFX", owner->transform, true);
        }
        else if (walkDust != nullptr && moveAmount < RunningMoveAmount)
        {
            EndLoop(walkDust);
        }
        return;
    }
    EndLoop(walkDust);
    if (HasActiveAbility(AbilityKind::Glide))
    {
        current.movementState = PlayerMovementState::Gliding;
        return;
    }
    const auto* controller = owner->GetComponent<PhysXPlayerControllerComponent>();
    current.movementState = controller != nullptr && controller->GetVelocity().y > 0.0f
                                ? PlayerMovementState::Jumping
                                : PlayerMovementState::Falling;
}

void PlayerStateComponent::Update(float dt)
{
    if (InCinematic(CameraActor()))
    {
        ResetRecords();
    }
    // Compares with the last frame, so the effect plays on leaving the ground, whether by a jump
    // or by walking off an edge.
    if (!previous.airborne && current.airborne)
    {
        Spawn("JumpVFX", owner->transform, true);
    }
    TickStatus(dt);
    // Waiting for the status to end lets the Dead time run out before the player is moved.
    if (current.health < 1 && current.status == PlayerStatus::None)
    {
        Respawn();
    }
    DeriveMovementState();
    if (auto* animator = owner->GetComponent<Kiv::AnimatorComponent>())
    {
        UpdateAnimator(*animator, dt);
    }
    // Both timers advance after the animator has run. On the landing frame it still sees the
    // length of the flight, and on a change of state the time spent in the old one.
    airTime = current.airborne ? airTime + dt : 0.0f;
    timeInMovementState = current.movementState == previous.movementState ? timeInMovementState + dt : 0.0f;
    // Copied last, since the checks above would otherwise compare equal and miss every change.
    previous.movementState = current.movementState;
    previous.airborne = current.airborne;
    previous.status = current.status;
    previous.statusRemaining = current.statusRemaining;
    previous.knockback = current.knockback;
    previous.statusTotal = current.statusTotal;
    previous.knockbackDirection = current.knockbackDirection;
    previous.activeKinds.assign(current.activeKinds.begin(), current.activeKinds.end());
    previous.health = current.health;
}

// Translates the state into animator flags. Some flags mirror the state directly; others are
// latched by a pending member, because their clip has to play on after the event that caused it.
void PlayerStateComponent::UpdateAnimator(Kiv::AnimatorComponent& animator, float dt)
{
    const bool charging = HasActiveAbility(AbilityKind::Charge);
    const bool gliding = HasActiveAbility(AbilityKind::Glide);
    const bool flaming = HasActiveAbility(AbilityKind::Flame);
    const PlayerMovementState state = current.movementState;

    // Charge and glide share one thruster, so switching straight from one to the other keeps the
    // effect running.
    if ((charging || gliding) && thruster == nullptr)
    {
        thruster = Spawn("ThrusterVFX", SocketOr(animator, "thruster", owner->transform), true);
    }
    else if (!charging && !gliding)
    {
        EndLoop(thruster);
    }

    // A latched flag stays set until its clip has played: finished when idle, or left for another state
    // once the status that set it is over.
    const auto releaseLatch = [&](bool& pending, const char* clip, const char* flag, PlayerStatus status)
    {
        // While the base layer plays another clip the latch holds, which gives the animator time
        // to reach the requested one.
        if (!pending || ClipNamed(animator, clip) == nullptr)
        {
            return;
        }
        const bool finished = ClipNamed(animator, clip)->IsFinished();
        // For example, if the status ends before TakeDamage has finished, a player who starts
        // running is released at once, while one standing still sees the clip to its end.
        if ((state == PlayerMovementState::Idle && finished) ||
            (state != PlayerMovementState::Idle && current.status != status))
        {
            pending = false;
            animator.SetBool(flag, false);
        }
    };

    if (current.status == PlayerStatus::Damaged)
    {
        damagedPending = true;
        animator.SetBool("IsDamaged", true);
    }
    releaseLatch(damagedPending, "TakeDamage", "IsDamaged", PlayerStatus::Damaged);

    animator.SetBool("IsDead", current.status == PlayerStatus::Dead);

    // Latched on the change into Stunned, so a clip that finishes during a long stun isn't
    // requested again.
    if (current.status == PlayerStatus::Stunned && previous.status != PlayerStatus::Stunned)
    {
        chargeWallPending = true;
        animator.SetBool("IsChargeWall", true);
    }
    releaseLatch(chargeWallPending, "ChargeWall", "IsChargeWall", PlayerStatus::Stunned);

    // The first frame of a charge. It also drops a pending wall hit, so that the old clip can't
    // hold up the new start.
    if (charging && !Has(previous.activeKinds, AbilityKind::Charge))
    {
        chargeStartPending = true;
        animator.SetBool("IsChargeStart", true);
        chargeWallPending = false;
        animator.SetBool("IsChargeWall", false);
    }
    if (chargeStartPending)
    {
        const AnimationPlayer* clip = ClipNamed(animator, "ChargeStart");
        // Leaving the ground cuts the start clip short, so the jump or fall can show.
        if (clip != nullptr && (clip->IsFinished() || state == PlayerMovementState::Jumping ||
                                state == PlayerMovementState::Falling))
        {
            chargeStartPending = false;
            animator.SetBool("IsChargeStart", false);
        }
    }

    UpdateCharge(animator, dt);

    animator.SetBool("IsIdle", state == PlayerMovementState::Idle);
    if (state == PlayerMovementState::Running)
    {
        animator.SetBool("IsRunning", true);
        animator.SetBool("IsRunStop", false);
    }
    else
    {
        animator.SetBool("IsRunning", false);
    }

    // The timer still holds the length of the run here, as Update resets it later. Runs shorter
    // than half a second stop without the clip, as does a stop while the flame is active.
    if (previous.movementState == PlayerMovementState::Running && state == PlayerMovementState::Idle &&
        timeInMovementState >= RunStopSeconds && !flaming)
    {
        runStopPending = true;
        animator.SetBool("IsRunStop", true);
    }
    if (runStopPending)
    {
        const AnimationPlayer* clip = ClipNamed(animator, "RunStop");
        if (clip != nullptr && clip->IsFinished())
        {
            runStopPending = false;
            animator.SetBool("IsRunStop", false);
        }
    }

    animator.SetBool("IsJumping", state == PlayerMovementState::Jumping);
    animator.SetBool("IsFalling", state == PlayerMovementState::Falling);

    // Flights under a tenth of a second, such as small bumps, land without clip, sound or dust.
    // The dust doesn't follow the player and stays where the landing happened.
    if (previous.airborne && !current.airborne && airTime >= LandedAirSeconds)
    {
        landedPending = true;
        animator.SetBool("IsLanded", true);
        PlaySound(LandedSound);
        Spawn("LandDustVFX", owner->transform, false);
    }
    if (landedPending)
    {
        const AnimationPlayer* clip = ClipNamed(animator, "Landing");
        if (clip != nullptr && clip->IsFinished())
        {
            landedPending = false;
            animator.SetBool("IsLanded", false);
        }
    }

    UpdateGlideRibbons(animator);
    animator.SetBool("IsAttacking", flaming);
}

// Without an active charge it resets the timers, the flags and the loop every frame. The graphics
// engine's flag lies outside this component, so it has to be cleared here as well.
void PlayerStateComponent::UpdateCharge(Kiv::AnimatorComponent& animator, float dt)
{
    if (!HasActiveAbility(AbilityKind::Charge))
    {
        GraphicsEngine::GetInstance().chargeEffect = false;
        animator.SetBool("IsChargeStart", false);
        animator.SetBool("IsCharging", false);
        animator.SetBool("IsCharge02", false);
        chargeTime = 0.0f;
        chargeFallTime = 0.0f;
        EndLoop(chargeEffect);
        return;
    }
    GraphicsEngine::GetInstance().chargeEffect = true;
    // Cleared first and raised again below while a long fall lasts, so the flag drops as soon as
    // the player stops falling during the charge.
    animator.SetBool("IsChargeFallLongTime", false);
    animator.SetBool("IsCharging", true);
    chargeTime += dt;
    // The delay keeps very short charges free of the effect. At 0.016 seconds a frame it appears
    // on the seventh, when the time reaches 0.112.
    if (chargeEffect == nullptr && chargeTime >= ChargeEffectSeconds)
    {
        chargeEffect = Spawn("ChargeAbilityVFX", owner->transform, true);
    }
    if (chargeTime >= chargeLevelTwoTime)
    {
        animator.SetBool("IsCharge02", true);
    }
    if (current.movementState == PlayerMovementState::Falling)
    {
        // Adds up the falling frames of the whole charge; the total returns to zero when the
        // charge ends.
        chargeFallTime += dt;
        if (chargeFallTime >= chargeLongFallTime)
        {
            animator.SetBool("IsChargeFallLongTime", true);
        }
    }
}

// Keeps one ribbon at each speedline socket while the player glides. A null pointer marks a ribbon
// still to be spawned, so one that failed is tried again in the next frame.
void PlayerStateComponent::UpdateGlideRibbons(Kiv::AnimatorComponent& animator)
{
    if (current.movementState == PlayerMovementState::Gliding && HasActiveAbility(AbilityKind::Glide))
    {
        animator.SetBool("IsGliding", true);
        if (leftRibbon == nullptr)
        {
            leftRibbon = Spawn("GlideRibbonVFX", SocketOr(animator, "speedline_l", owner->transform), true);
        }
        if (rightRibbon == nullptr)
        {
            rightRibbon = Spawn("GlideRibbonVFX", SocketOr(animator, "speedline_r", owner->transform), true);
        }
        return;
    }
    animator.SetBool("IsGliding", false);
    // Ribbons are stopped outright, where the other loops are told to end.
    StopNow(leftRibbon);
    StopNow(rightRibbon);
}
