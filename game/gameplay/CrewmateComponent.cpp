/*
 * Ties the component to its owner through the Component base alone.
 */
#include "game/gameplay/CrewmateComponent.h"

CrewmateComponent::CrewmateComponent(Actor* owner) : Component(owner) {}

CrewmateComponent::~CrewmateComponent() = default;
