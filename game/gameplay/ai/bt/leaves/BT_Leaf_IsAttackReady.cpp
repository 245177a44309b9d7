/*
 * Compares the action's attackTimer with the interval: exactly 3.0 still fails, 3.1 succeeds, and
 * an owner without an action is never ready.
 */
#include "game/gameplay/ai/bt/leaves/BT_Leaf_IsAttackReady.h"

#include "game/gameplay/ai/AIAction.h"
#include "game/gameplay/ai/bt/BehaviourTree.h"

namespace
{
constexpr float AttackInterval = 3.0f;
}  // namespace

BT_Status BT_Leaf_IsAttackReady::Update()
{
    const AIAction* action = tree->GetAction();
    return action != nullptr && action->attackTimer > AttackInterval ? BT_Status::Success
                                                                     : BT_Status::Failure;
}
