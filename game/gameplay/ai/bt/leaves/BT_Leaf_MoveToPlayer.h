#pragma once
#include "game/gameplay/ai/bt/BT_Leaf_Node.h"

// Chases the player until within 125 of it or until the chase finishes (give-up distance 1500).
class BT_Leaf_MoveToPlayer : public BT_Leaf_Node
{
public:
    using BT_Leaf_Node::BT_Leaf_Node;
    BT_Status Update() override;
};
