#pragma once
#include "game/gameplay/ai/bt/BT_Leaf_Node.h"

// Walks the enemy home: running while it is farther than 250 from home, succeeding once it is there.
class BT_Leaf_MoveToHome : public BT_Leaf_Node
{
public:
    using BT_Leaf_Node::BT_Leaf_Node;
    BT_Status Update() override;
};
