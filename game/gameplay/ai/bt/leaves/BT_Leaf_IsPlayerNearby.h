#pragma once
#include "game/gameplay/ai/bt/BT_Leaf_Node.h"

// Succeeds while the player is within 3000 horizontally (6000 for an enemy tagged "doubledetection").
class BT_Leaf_IsPlayerNearby : public BT_Leaf_Node
{
public:
    using BT_Leaf_Node::BT_Leaf_Node;
    BT_Status Update() override;
};
