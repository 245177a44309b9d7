/*
 * Starts timed statuses on the current record and looks up active abilities in it.
 */
#include "game/gameplay/PlayerStateComponent.h"

#include <algorithm>

PlayerStateComponent::PlayerStateComponent(Actor* owner) : Component(owner) {}

PlayerStateComponent::~PlayerStateComponent() = default;

void PlayerStateComponent::SetStatus(PlayerStatus status, float seconds)
{
    current.status = status;
    // Remaining and total start equal, and a new status replaces one still running.
    current.statusRemaining = seconds;
    current.statusTotal = seconds;
}

bool PlayerStateComponent::HasActiveAbility(AbilityKind kind) const
{
    return std::find(current.activeKinds.begin(), current.activeKinds.end(), kind) !=
           current.activeKinds.end();
}
