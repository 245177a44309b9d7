#pragma once
#include "game/gameplay/ai/bt/BT_Leaf_Node.h"

// Succeeds when a ray from the enemy's eyes to the player's first hits the player.
class BT_Leaf_IsPlayerInSight : public BT_Leaf_Node
{
public:
    using BT_Leaf_Node::BT_Leaf_Node;
    BT_Status Update() override;
};
