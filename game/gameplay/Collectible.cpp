/*
 * Stores a pickup's drop position and yaw together; the launch flags are set separately.
 */
#include "game/gameplay/Collectible.h"

Collectible::Collectible(Actor* owner) : Component(owner) {}

Collectible::~Collectible() = default;

void Collectible::SetDropOrigin(const CommonUtilities::Vector3<float>& position, float yaw)
{
    dropOrigin = position;
    dropYaw = yaw;
}
