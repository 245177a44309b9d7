#pragma once
#include "game/gameplay/ai/bt/BT_Leaf_Node.h"

// Flight: to the graph node nearest the nearest hiding spot (enemies tagged "hidingwithwaypoints"), else to a
// random graph node at least 1000 from the player, weighted toward far ones.
class BT_Leaf_RunAwayFromPlayer : public BT_Leaf_Node
{
public:
    using BT_Leaf_Node::BT_Leaf_Node;
    BT_Status Update() override;
};
