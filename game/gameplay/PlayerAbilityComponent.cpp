#include "game/gameplay/PlayerAbilityComponent.h"

PlayerAbilityComponent::PlayerAbilityComponent(Actor* owner) : Component(owner) {}

PlayerAbilityComponent::~PlayerAbilityComponent() = default;
