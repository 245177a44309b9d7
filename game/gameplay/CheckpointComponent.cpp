/*
 * Hands the owner to Component; index stays 0 until numbered.
 */
#include "game/gameplay/CheckpointComponent.h"

CheckpointComponent::CheckpointComponent(Actor* owner) : Component(owner) {}

CheckpointComponent::~CheckpointComponent() = default;
