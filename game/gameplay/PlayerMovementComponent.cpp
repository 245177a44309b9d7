/*
 * Passes the owner to Component and adds nothing of its own.
 */
#include "game/gameplay/PlayerMovementComponent.h"

PlayerMovementComponent::PlayerMovementComponent(Actor* owner) : Component(owner) {}

PlayerMovementComponent::~PlayerMovementComponent() = default;
