#pragma once
#include "game/gameplay/ai/bt/BT_Leaf_Node.h"

// Succeeds once the enemy has entered combat (for the rest of its life).
class BT_Leaf_IsInCombat : public BT_Leaf_Node
{
public:
    using BT_Leaf_Node::BT_Leaf_Node;
    BT_Status Update() override;
};
