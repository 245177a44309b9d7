#pragma once
#include "game/gameplay/ai/bt/BT_Leaf_Node.h"

// The enemy's surprise on noticing the player, at most once per leaf: when more than 5 s gathered since
// the last attack or check, asks for a surprise, plays its sound and turns to the player; runs until the
// surprise has finished. Otherwise succeeds at once.
class BT_Leaf_Suprise : public BT_Leaf_Node
{
public:
    using BT_Leaf_Node::BT_Leaf_Node;
    BT_Status Update() override;

    bool done = false;
};
