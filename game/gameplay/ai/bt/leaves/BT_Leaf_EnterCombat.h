#pragma once
#include "game/gameplay/ai/bt/BT_Leaf_Node.h"

// Marks the enemy as in combat and succeeds.
class BT_Leaf_EnterCombat : public BT_Leaf_Node
{
public:
    using BT_Leaf_Node::BT_Leaf_Node;
    BT_Status Update() override;
};
