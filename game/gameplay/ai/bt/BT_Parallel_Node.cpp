/*
 * Ticks all children within one tick and combines their results, stopping early at a failure.
 */
#include "game/gameplay/ai/bt/BT_Parallel_Node.h"

BT_Status BT_Parallel_Node::Update()
{
    // Counted afresh each tick, so the children must all succeed in the same tick.
    std::size_t succeeded = 0;
    for (const auto& child : children)
    {
        const BT_Status result = child->Tick();
        if (result == BT_Status::Failure)
        {
            return BT_Status::Failure;
        }
        if (result == BT_Status::Success)
        {
            ++succeeded;
        }
    }
    // A None result keeps the node running; without children it succeeds at once.
    return succeeded < children.size() ? BT_Status::Running : BT_Status::Success;
}
