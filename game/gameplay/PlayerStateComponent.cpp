#include "game/gameplay/PlayerStateComponent.h"

PlayerStateComponent::PlayerStateComponent(Actor* owner) : Component(owner) {}

PlayerStateComponent::~PlayerStateComponent() = default;
