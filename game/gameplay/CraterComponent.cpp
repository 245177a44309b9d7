/*
 * Hands the owner to the Component base and adds no logic.
 */
#include "game/gameplay/CraterComponent.h"

CraterComponent::CraterComponent(Actor* owner) : Component(owner) {}

CraterComponent::~CraterComponent() = default;
