#include "game/gameplay/LevelTransitionComponent.h"

LevelTransitionComponent::LevelTransitionComponent(Actor* owner) : Component(owner) {}

LevelTransitionComponent::~LevelTransitionComponent() = default;
