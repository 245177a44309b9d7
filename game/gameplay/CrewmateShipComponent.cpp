#include "game/gameplay/CrewmateShipComponent.h"

CrewmateShipComponent::CrewmateShipComponent(Actor* owner) : Component(owner) {}

CrewmateShipComponent::~CrewmateShipComponent() = default;
