#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/math/Vector3.h"
#include "engine/world/Component.h"

namespace Kiv
{
class AnimatorComponent;
class VFXActor;
}  // namespace Kiv

enum class PlayerMovementState : std::uint8_t
{
    Idle = 0,
    Running = 1,
    Jumping = 2,
    Gliding = 3,
    Falling = 4,
};

enum class PlayerStatus : std::uint8_t
{
    None = 0,
    Damaged = 1,
    Stunned = 2,
    Dead = 4,
};

enum class AbilityKind : std::uint8_t
{
    Charge = 0,
    Glide = 1,
    Flame = 2,
};

// The player's state in one frame.
struct PlayerStateRecord
{
    static constexpr std::int32_t FullHealth = 4;

    PlayerMovementState movementState = PlayerMovementState::Idle;
    bool airborne = false;
    PlayerStatus status = PlayerStatus::None;
    float statusRemaining = 0.0f;
    bool knockback = false;
    float statusTotal = 0.0f;
    CommonUtilities::Vector3<float> knockbackDirection;
    std::vector<AbilityKind> activeKinds;
    std::int32_t health = FullHealth;
};

// The player's bookkeeping and its link to animation: derives the movement state every frame, counts down
// the status (damaged, stunned, dead) with the invulnerability it grants, keeps the health and the
// abilities the ability component publishes, sets the animator's flags and the player's effects from all
// that, and runs the death and respawn. Hazards, enemies and abilities hurt the player only through it.
class PlayerStateComponent : public Component
{
public:
    static constexpr float DamagedSeconds = 1.0f;
    static constexpr float DeadSeconds = 3.5f;

    explicit PlayerStateComponent(Actor* owner);
    ~PlayerStateComponent() override;

    void Update(float deltaSeconds) override;

    void SetMovementState(PlayerMovementState state) { current.movementState = state; }
    void SetAirborne(bool airborne) { current.airborne = airborne; }
    // A new status restarts both timers; the knockback is left as it is.
    void SetStatus(PlayerStatus status, float seconds);
    // Pushes the player along the direction (normalised; zero stays zero).
    void SetKnockback(const CommonUtilities::Vector3<float>& direction);
    void SetInvulnerable(bool on) { invulnerable = on; }

    // A hit from that point: ignored while invulnerable or without health; in a cinematic it is only heard
    // and seen. Otherwise one health less with a knockback away from the point, and a damaged status, or
    // death facing the point when no health is left.
    void TakeDamage(const CommonUtilities::Vector3<float>& hitPosition);
    // One health less, heard but with no effect, status or knockback (nothing while invulnerable).
    void LoseHealth();
    // Both records back to the default, keeping health, status and the status's remaining time.
    void ResetRecords();

    const PlayerStateRecord& GetCurrent() const { return current; }
    // Airborne now and not in the previous frame.
    bool HasJustLeftGround() const { return current.airborne && !previous.airborne; }
    bool IsAirborne() const { return current.airborne; }
    bool HasActiveAbility(AbilityKind kind) const;
    // The effect rides on the player as part of it: it keeps to the player's transform or to a socket of its
    // animator (the thruster, the glide's ribbons, the charge's aura, the stun's stars, the flame, ...).
    bool Carries(const Kiv::VFXActor* effect) const;
    bool IsInvulnerable() const { return invulnerable; }

    PlayerStateRecord current;
    PlayerStateRecord previous;
    float moveAmount = 0.0f;  // written by the movement: 1 while it has a direction
    bool invulnerable = false;
    float timeInMovementState = 0.0f;
    bool landedPending = false;
    bool runStopPending = false;
    bool chargeStartPending = false;
    bool damagedPending = false;
    bool chargeWallPending = false;
    float chargeLevelTwoTime = 3.0f;
    float chargeTime = 0.0f;  // read by the charge
    float chargeLongFallTime = 1.5f;
    float chargeFallTime = 0.0f;
    float airTime = 0.0f;
    // Effects from the pools (the pools own them).
    Kiv::VFXActor* walkDust = nullptr;
    Kiv::VFXActor* chargeEffect = nullptr;
    Kiv::VFXActor* stunEffect = nullptr;
    Kiv::VFXActor* thruster = nullptr;
    Kiv::VFXActor* leftRibbon = nullptr;
    Kiv::VFXActor* rightRibbon = nullptr;

private:
    void TickStatus(float deltaSeconds);
    void Respawn();
    void DeriveMovementState();
    void UpdateAnimator(Kiv::AnimatorComponent& animator, float deltaSeconds);
    void UpdateCharge(Kiv::AnimatorComponent& animator, float deltaSeconds);
    void UpdateGlideRibbons(Kiv::AnimatorComponent& animator);
    void DeactivateAbilities();
};
