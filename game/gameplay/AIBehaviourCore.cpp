/*
 * Records an enemy's behaviour kind and a one-way dead flag that no method here clears.
 */
#include "game/gameplay/AIBehaviourCore.h"

AIBehaviourCore::AIBehaviourCore(Actor* owner) : Component(owner) {}

AIBehaviourCore::~AIBehaviourCore() = default;

void AIBehaviourCore::LoadBehaviourTree(std::int32_t kind)
{
    behaviourKind = kind;
}

void AIBehaviourCore::Kill(bool, float, float, float)
{
    dead = true;
}
