/*
 * Ties a chest to its owner and records breaking in a flag.
 */
#include "game/gameplay/ChestComponent.h"

ChestComponent::ChestComponent(Actor* owner) : Component(owner) {}

ChestComponent::~ChestComponent() = default;

void ChestComponent::Break()
{
    broken = true;
}
