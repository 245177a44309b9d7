#include "game/gameplay/PlayerStateComponent.h"

PlayerStateComponent::PlayerStateComponent(Actor* owner) : Component(owner) {}

PlayerStateComponent::~PlayerStateComponent() = default;

void PlayerStateComponent::SetStatus(PlayerStatus status, float seconds)
{
    current.status = status;
    current.statusRemaining = seconds;
    current.statusTotal = seconds;
}
