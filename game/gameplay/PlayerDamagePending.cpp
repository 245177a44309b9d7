#include "game/gameplay/PlayerStateComponent.h"

// Until the player's damage lands from its branch: a hit takes one health.
void PlayerStateComponent::TakeDamage(const CommonUtilities::Vector3<float>&)
{
    --current.health;
}
