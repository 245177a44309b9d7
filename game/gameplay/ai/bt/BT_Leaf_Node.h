#pragma once
#include "game/gameplay/ai/bt/BT_Node.h"

// A node that tests the world or writes the enemy's request; it has no children.
class BT_Leaf_Node : public BT_Node
{
public:
    using BT_Node::BT_Node;
};
