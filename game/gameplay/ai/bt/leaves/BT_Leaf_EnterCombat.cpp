/*
 * Sets the brain's inCombat flag, which BT_Leaf_IsInCombat reads; without a brain it fails.
 */
#include "game/gameplay/ai/bt/leaves/BT_Leaf_EnterCombat.h"

#include "game/gameplay/ai/AIBehaviourCore.h"
#include "game/gameplay/ai/bt/BehaviourTree.h"

BT_Status BT_Leaf_EnterCombat::Update()
{
    AIBehaviourCore* brain = tree->GetBrain();
    if (brain == nullptr)
    {
        return BT_Status::Failure;
    }
    brain->inCombat = true;
    return BT_Status::Success;
}
