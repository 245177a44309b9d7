/*
 * Swaps success and failure of the front child; any further children are not ticked.
 */
#include "game/gameplay/ai/bt/BT_Inverse_Node.h"

BT_Status BT_Inverse_Node::Update()
{
    if (children.empty())
    {
        return BT_Status::Failure;
    }
    switch (children.front()->Tick())
    {
        case BT_Status::Running:
            return BT_Status::Running;
        case BT_Status::Failure:
            return BT_Status::Success;
        // Covers None as well as Success, so a child without behaviour counts as failed here.
        default:
            return BT_Status::Failure;
    }
}
