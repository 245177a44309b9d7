/*
 * Works through its children in order, keeping its place in childIndex while a child runs;
 * entering the node resets it.
 */
#include "game/gameplay/ai/bt/BT_SequenceNode.h"

BT_Status BT_SequenceNode::Update()
{
    // Several children can finish within one tick; the loop leaves at the first that does not
    // succeed.
    while (true)
    {
        if (childIndex < 0 || static_cast<std::size_t>(childIndex) >= children.size())
        {
            return BT_Status::Success;
        }
        const BT_Status result = children[static_cast<std::size_t>(childIndex)]->Tick();
        if (result == BT_Status::Running)
        {
            return BT_Status::Running;
        }
        // None also ends the sequence as a failure.
        if (result != BT_Status::Success)
        {
            return BT_Status::Failure;
        }
        ++childIndex;
    }
}
