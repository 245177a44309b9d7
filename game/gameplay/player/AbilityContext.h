#pragma once

class PlayerMovementComponent;
class PlayerStateComponent;
struct PlayerInputState;

// What every ability operation sees of the player. Built by value from the ability component's pointers
// for each batch of calls; abilities never keep it.
struct AbilityContext
{
    PlayerStateComponent* state = nullptr;
    PlayerMovementComponent* movement = nullptr;
    const PlayerInputState* input = nullptr;
};
