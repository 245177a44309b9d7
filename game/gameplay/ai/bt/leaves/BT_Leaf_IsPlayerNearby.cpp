/*
 * Compares the tree's player distance with a range chosen on each call from the owner's tag: at
 * 4000 a tagged enemy notices the player, an untagged one does not.
 */
#include "game/gameplay/ai/bt/leaves/BT_Leaf_IsPlayerNearby.h"

#include "game/gameplay/ai/AITags.h"
#include "game/gameplay/ai/bt/BehaviourTree.h"

namespace
{
constexpr float DetectionRange = 3000.0f;
constexpr float DoubleDetectionRange = 6000.0f;
}  // namespace

BT_Status BT_Leaf_IsPlayerNearby::Update()
{
    if (tree->GetPlayer() == nullptr)
    {
        return BT_Status::Failure;
    }
    const float range =
        AITags::Get().doubleDetection.On(*tree->owner) ? DoubleDetectionRange : DetectionRange;
    return tree->playerDistance < range ? BT_Status::Success : BT_Status::Failure;
}
