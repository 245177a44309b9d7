/*
 * Checks whether the owner stands less than 500 from the tree's home; a distance of exactly 500
 * gives Failure.
 */
#include "game/gameplay/bt/leaves/BT_Leaf_AmIHome.h"

#include "engine/world/Actor.h"
#include "game/gameplay/AIWorld.h"
#include "game/gameplay/bt/BehaviourTree.h"

namespace
{
constexpr float HomeRadius = 500.0f;
}  // namespace

BT_Status BT_Leaf_AmIHome::Update()
{
    return AIWorld::Distance(tree->owner->transform.GetPosition(), tree->home) < HomeRadius
               ? BT_Status::Success
               : BT_Status::Failure;
}
