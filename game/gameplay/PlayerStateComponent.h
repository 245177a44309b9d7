#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/math/Vector3.h"
#include "engine/world/Component.h"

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

// The player's movement state, status and health. The per-frame derivation of the state, the animation
// parameters and the death sequence come with the gameplay layer.
class PlayerStateComponent : public Component
{
public:
    explicit PlayerStateComponent(Actor* owner);
    ~PlayerStateComponent() override;

    void SetAirborne(bool airborne) { current.airborne = airborne; }
    void SetStatus(PlayerStatus status, float seconds);

    const PlayerStateRecord& GetCurrent() const { return current; }
    // Airborne now and not in the previous frame.
    bool HasJustLeftGround() const { return current.airborne && !previous.airborne; }
    bool IsAirborne() const { return current.airborne; }
    bool HasActiveAbility(AbilityKind kind) const;

    PlayerStateRecord current;
    PlayerStateRecord previous;
};
