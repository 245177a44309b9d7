/*
 * Hands the owner to the Component base and adds no logic.
 */
#include "game/gameplay/AIMovement.h"

AIMovement::AIMovement(Actor* owner) : Component(owner) {}

AIMovement::~AIMovement() = default;
