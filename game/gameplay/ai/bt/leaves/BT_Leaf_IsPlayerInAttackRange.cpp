/*
 * Tests the distance kept on the tree rather than measuring it; at exactly 175, or without a
 * player, it fails.
 */
#include "game/gameplay/ai/bt/leaves/BT_Leaf_IsPlayerInAttackRange.h"

#include "game/gameplay/ai/bt/BehaviourTree.h"

namespace
{
constexpr float AttackRange = 175.0f;
}  // namespace

BT_Status BT_Leaf_IsPlayerInAttackRange::Update()
{
    return tree->GetPlayer() != nullptr && tree->playerDistance < AttackRange ? BT_Status::Success
                                                                              : BT_Status::Failure;
}
