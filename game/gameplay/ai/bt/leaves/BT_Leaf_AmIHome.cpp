/*
 * Compares the owner's distance from the tree's home with a radius of 500; BT_Leaf_MoveToHome
 * stops within 250, well inside it.
 */
#include "game/gameplay/ai/bt/leaves/BT_Leaf_AmIHome.h"

#include "engine/world/Actor.h"
#include "game/gameplay/ai/AIWorld.h"
#include "game/gameplay/ai/bt/BehaviourTree.h"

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
