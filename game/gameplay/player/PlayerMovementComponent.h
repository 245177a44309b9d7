#pragma once
#include <filesystem>

#include "engine/core/event/SafeListener.h"
#include "engine/core/events/GameEvents.h"
#include "engine/core/math/Vector3.h"
#include "engine/world/Component.h"

class CameraControllerComponent;
class PhysXPlayerControllerComponent;
class PlayerInputComponent;
class PlayerStateComponent;

// Turns the player's input into the capsule's velocity every frame: running relative to the camera with
// slope projection and turning, steering in the air, the charge dash and the glide for the abilities,
// the jump with coyote time, its re-arming and its cut when released early, the knockback while hurt, the
// no-clip flight, and the placement a cinematic asks for. The controller applies gravity and moves the
// capsule after it in the same frame. Run, charge, glide and coyote values come from
// "Configuration/P_MovementVariables.json".
class PlayerMovementComponent : public Component, private Kiv::SafeListener
{
public:
    static constexpr const char* MovementFilePath = "Configuration/P_MovementVariables.json";
    static constexpr float KnockbackSpeed = 2000.0f;
    static constexpr float CinematicPressSpeed = -100.0f;
    static constexpr float JumpHoldWindow = 0.22f;
    static constexpr std::uint32_t JumpSound = 13;

    explicit PlayerMovementComponent(Actor* owner);
    // Ends the cinematic subscription and takes the movement panel out of the registry.
    ~PlayerMovementComponent() override;

    void Update(float deltaSeconds) override;

    // Turns the player at once to face the camera's horizontal forward direction (a charge starts).
    void StartCharge();
    // Gives the controller its gravity back (a glide ends).
    void RestoreGravity();

    // The tuning file: only the keys it holds are read, and only those are written back.
    bool LoadMovementVariables(const std::filesystem::path& path);
    bool SaveMovementVariables(const std::filesystem::path& path);
    // The tuning panel of the debug registry ("Player"/"Movement").
    void DrawMovementPanel();

    void OnCinematicPlayerTransform(const GameEvent::CinematicPlayerTransform& event);

    float runSpeed = 450.0f;
    float chargeSpeed = 1000.0f;  // also the no-clip flying speed
    float glideVerticalSpeed = -300.0f;
    float glideSpeed = 0.0f;  // run speed x 1.5 once the file is read
    float turnRate = 10.0f;
    float moveX = 0.0f;
    float moveY = 0.0f;
    CommonUtilities::Vector3<float> direction;
    CommonUtilities::Vector3<float> groundNormal;
    float coyoteTime = 0.35f;
    float coyoteTimer = 0.35f;
    bool coyoteAvailable = true;
    bool jumpArmed = true;
    float jumpHoldTimer = 0.0f;
    bool jumpHoldOver = false;
    CommonUtilities::Vector3<float> jumpStartPosition;

private:
    struct Parts
    {
        PhysXPlayerControllerComponent* controller;
        PlayerInputComponent* input;
        PlayerStateComponent* state;
    };

    void FlyNoClip(const Parts& parts, float deltaSeconds);
    void Run(const Parts& parts, bool grounded, float deltaSeconds);
    void ComputeGroundDirection();
    void ComputeFlyDirection();
    void TurnTowardsDirection(float t);
    void SteerInAir(const PhysXPlayerControllerComponent& controller, float deltaSeconds);
    void UpdateCharge(const Parts& parts, float mouseX, float deltaSeconds);
    void UpdateGlide(const Parts& parts, float deltaSeconds);
    void UpdateJump(const Parts& parts, float deltaSeconds);
    void StopMoving(const Parts& parts, const CommonUtilities::Vector3<float>& velocity);
};
