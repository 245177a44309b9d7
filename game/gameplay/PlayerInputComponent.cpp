/*
 * Init raises a flag that IsInitialised reports; repeating it changes nothing.
 */
#include "game/gameplay/PlayerInputComponent.h"

PlayerInputComponent::PlayerInputComponent(Actor* owner) : Component(owner) {}

PlayerInputComponent::~PlayerInputComponent() = default;

void PlayerInputComponent::Init()
{
    initialised = true;
}
