#pragma once
#include "game/gameplay/ai/bt/BT_Leaf_Node.h"

// Succeeds once more than 3 s have passed since the enemy's last attack started.
class BT_Leaf_IsAttackReady : public BT_Leaf_Node
{
public:
    using BT_Leaf_Node::BT_Leaf_Node;
    BT_Status Update() override;
};
