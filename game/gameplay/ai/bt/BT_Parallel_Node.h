#pragma once
#include "game/gameplay/ai/bt/BT_Composite_Node.h"

// Ticks every child each tick: fails at the first failing child (later ones are not ticked), succeeds
// when all succeeded, and runs otherwise.
class BT_Parallel_Node : public BT_Composite_Node
{
public:
    using BT_Composite_Node::BT_Composite_Node;
    BT_Status Update() override;
};
