/*
 * Hands the owner to the Component base and adds no logic.
 */
#include "game/gameplay/AIAction.h"

AIAction::AIAction(Actor* owner) : Component(owner) {}

AIAction::~AIAction() = default;
