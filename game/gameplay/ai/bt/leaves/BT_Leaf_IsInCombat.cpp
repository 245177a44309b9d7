/*
 * Reads the flag BT_Leaf_EnterCombat sets on the brain; an enemy without a brain counts as out of
 * combat.
 */
#include "game/gameplay/ai/bt/leaves/BT_Leaf_IsInCombat.h"

#include "game/gameplay/ai/AIBehaviourCore.h"
#include "game/gameplay/ai/bt/BehaviourTree.h"

BT_Status BT_Leaf_IsInCombat::Update()
{
    const AIBehaviourCore* brain = tree->GetBrain();
    return brain != nullptr && brain->inCombat ? BT_Status::Success : BT_Status::Failure;
}
