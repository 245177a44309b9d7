/*
 * Gathers the tree's deltaTime in a timer held by the leaf; time beyond 10 is dropped on success,
 * not carried over.
 */
#include "game/gameplay/ai/bt/leaves/BT_Leaf_WaitThreeSeconds.h"

#include "game/gameplay/ai/bt/BehaviourTree.h"

namespace
{
constexpr float WaitSeconds = 10.0f;
}  // namespace

BT_Status BT_Leaf_WaitThreeSeconds::Update()
{
    timer += tree->deltaTime;
    if (timer > WaitSeconds)
    {
        timer = 0.0f;
        return BT_Status::Success;
    }
    return BT_Status::Failure;
}
