#include "game/gameplay/PhysXPlayerControllerComponent.h"

PhysXPlayerControllerComponent::PhysXPlayerControllerComponent(Actor* owner) : Component(owner) {}

PhysXPlayerControllerComponent::~PhysXPlayerControllerComponent() = default;
