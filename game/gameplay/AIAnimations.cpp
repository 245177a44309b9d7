/*
 * Ties the component to its owner through the Component base alone.
 */
#include "game/gameplay/AIAnimations.h"

AIAnimations::AIAnimations(Actor* owner) : Component(owner) {}

AIAnimations::~AIAnimations() = default;
