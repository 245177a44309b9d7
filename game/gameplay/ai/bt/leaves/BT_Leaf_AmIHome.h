#pragma once
#include "game/gameplay/ai/bt/BT_Leaf_Node.h"

// Succeeds while the enemy is within 500 of its home.
class BT_Leaf_AmIHome : public BT_Leaf_Node
{
public:
    using BT_Leaf_Node::BT_Leaf_Node;
    BT_Status Update() override;
};
