#include "game/gameplay/CloudCardComponent.h"

CloudCardComponent::CloudCardComponent(Actor* owner) : Component(owner) {}

CloudCardComponent::~CloudCardComponent() = default;
