#pragma once
#include "game/gameplay/ai/bt/BT_Leaf_Node.h"

// Succeeds while the player is within 175 horizontally.
class BT_Leaf_IsPlayerInAttackRange : public BT_Leaf_Node
{
public:
    using BT_Leaf_Node::BT_Leaf_Node;
    BT_Status Update() override;
};
