#pragma once
#include "game/gameplay/ai/bt/BT_Composite_Node.h"

// Turns its first child's failure into success and its success (or a node without behaviour) into
// failure; running stays running. Fails without a child.
class BT_Inverse_Node : public BT_Composite_Node
{
public:
    using BT_Composite_Node::BT_Composite_Node;
    BT_Status Update() override;
};
