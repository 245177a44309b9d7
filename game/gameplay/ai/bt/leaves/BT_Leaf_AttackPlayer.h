#pragma once
#include "game/gameplay/ai/bt/BT_Leaf_Node.h"

// Starts an attack on the player and runs until the attack has finished.
class BT_Leaf_AttackPlayer : public BT_Leaf_Node
{
public:
    using BT_Leaf_Node::BT_Leaf_Node;
    BT_Status Update() override;
};
