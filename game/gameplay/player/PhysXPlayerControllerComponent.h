#pragma once
#include "engine/core/math/Vector3.h"
#include "engine/world/components/PhysXCharacterControllerComponent.h"

enum class PlayerMovementState : std::uint8_t;

// The player's capsule: owns the vertical half of the player's motion. Every update it integrates gravity
// by the phase of the jump arc (rising, apex hang, falling, and a ramp into a fall that did not start as a
// jump), moves the capsule by the velocity the movement component set, presses it onto the ground, stops
// it under a ceiling and copies its foot back into the actor. The jump tuning file feeds the arc.
class PhysXPlayerControllerComponent : public PhysXCharacterControllerComponent
{
public:
    static constexpr const char* JumpFilePath = "Configuration/P_JumpVariables.json";
    static constexpr float MaxFallSpeed = 2000.0f;
    static constexpr float GroundPressSpeed = -300.0f;
    static constexpr float AirDamping = 0.98f;

    explicit PhysXPlayerControllerComponent(Actor* owner);
    // Takes the jump panel out of the registry.
    ~PhysXPlayerControllerComponent() override;

    void Update(float deltaSeconds) override;

    // The gravity of this update's integration: by the sign and size of the vertical speed, whether the
    // player is in a jump, and the time since it last stood on the ground.
    float ChooseGravity(float verticalSpeed, PlayerMovementState state) const;

    // While on, the capsule stays where it is (the movement flies the actor); turning it off puts the
    // capsule's foot at the actor. Either way the velocity starts from zero.
    void SetNoClip(bool on);
    bool IsNoClip() const { return noClip; }
    // The next update (outside no-clip) teleports the capsule's foot there.
    void SetPendingFootPosition(const CommonUtilities::Vector3<float>& position);
    void SetGravityEnabled(bool on) { gravityEnabled = on; }
    bool IsGravityEnabled() const { return gravityEnabled; }
    bool IsGrounded() const { return grounded; }
    float GetAirTime() const { return airTime; }

    // The tuning panel of the debug registry ("Player"/"Jump").
    void DrawJumpPanel();

    float airTime = 0.0f;
    float fallRampTime = 0.4f;
    float initialFallMultiplier = 0.75f;
    bool gravityEnabled = true;
    bool pendingFoot = false;
    CommonUtilities::Vector3<float> pendingFootPosition;
    float jumpCutFraction = 0.45f;
    bool noClip = false;
    bool grounded = false;
};
