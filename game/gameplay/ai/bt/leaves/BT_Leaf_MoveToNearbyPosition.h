#pragma once
#include "game/gameplay/ai/bt/BT_Leaf_Node.h"

// Patrol: walks to a random graph node within 500. Running only on the tick that starts the walk, failing
// while it goes on, succeeding once it has finished.
class BT_Leaf_MoveToNearbyPosition : public BT_Leaf_Node
{
public:
    using BT_Leaf_Node::BT_Leaf_Node;
    BT_Status Update() override;
};
