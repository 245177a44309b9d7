/*
 * Picks the first child, in order, that runs or succeeds, so earlier children take precedence.
 */
#include "game/gameplay/ai/bt/BT_Selector_Node.h"

BT_Status BT_Selector_Node::Update()
{
    for (const auto& child : children)
    {
        const BT_Status result = child->Tick();
        if (result == BT_Status::Running || result == BT_Status::Success)
        {
            return result;
        }
    }
    // Also reached without children; None is passed over like a failure.
    return BT_Status::Failure;
}
