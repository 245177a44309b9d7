#pragma once
#include "engine/world/Component.h"

class PlayerInputComponent;
class PlayerMovementComponent;
class PlayerStateComponent;

// Arbitrates the player's abilities; the abilities themselves come with the gameplay layer.
class PlayerAbilityComponent : public Component
{
public:
    explicit PlayerAbilityComponent(Actor* owner);
    ~PlayerAbilityComponent() override;

    // Called once by the level spawner after the input component's Init: keeps the player's state,
    // movement and input components.
    void Init(PlayerStateComponent* state, PlayerMovementComponent* movement, PlayerInputComponent* input);

    // Ends every running ability.
    void DeactivateAll();

    PlayerStateComponent* GetState() const { return state; }
    PlayerMovementComponent* GetMovement() const { return movement; }
    PlayerInputComponent* GetInput() const { return input; }

private:
    PlayerStateComponent* state = nullptr;
    PlayerMovementComponent* movement = nullptr;
    PlayerInputComponent* input = nullptr;
};
