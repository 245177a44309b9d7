#pragma once
#include "game/gameplay/ai/bt/BT_Leaf_Node.h"

// Asks the enemy to face the player, every tick, and succeeds.
class BT_Leaf_StareAtPlayer : public BT_Leaf_Node
{
public:
    using BT_Leaf_Node::BT_Leaf_Node;
    BT_Status Update() override;
};
