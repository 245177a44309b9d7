/*
 * Keeps non-owning pointers to the player's state, movement and input components, null until Init
 * stores them. Init checks none, so a null argument stays null in the getters.
 */
#include "game/gameplay/PlayerAbilityComponent.h"

PlayerAbilityComponent::PlayerAbilityComponent(Actor* owner) : Component(owner) {}

PlayerAbilityComponent::~PlayerAbilityComponent() = default;

void PlayerAbilityComponent::Init(PlayerStateComponent* stateComponent,
                                  PlayerMovementComponent* movementComponent,
                                  PlayerInputComponent* inputComponent)
{
    state = stateComponent;
    movement = movementComponent;
    input = inputComponent;
}

void PlayerAbilityComponent::DeactivateAll() {}
