/*
 * Hands the owner to the Component base and adds no logic.
 */
#include "game/gameplay/DeathzoneComponent.h"

DeathzoneComponent::DeathzoneComponent(Actor* owner) : Component(owner) {}

DeathzoneComponent::~DeathzoneComponent() = default;
