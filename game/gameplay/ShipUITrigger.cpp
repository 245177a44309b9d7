/*
 * Hands the owner to Component and adds no further state.
 */
#include "game/gameplay/ShipUITrigger.h"

ShipUITrigger::ShipUITrigger(Actor* owner) : Component(owner) {}

ShipUITrigger::~ShipUITrigger() = default;
