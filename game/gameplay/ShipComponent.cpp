/*
 * Init raises the flag that IsInitialised reports; repeating it changes nothing.
 */
#include "game/gameplay/ShipComponent.h"

ShipComponent::ShipComponent(Actor* owner) : Component(owner) {}

ShipComponent::~ShipComponent() = default;

void ShipComponent::Init()
{
    initialised = true;
}
