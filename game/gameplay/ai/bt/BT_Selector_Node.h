#pragma once
#include "game/gameplay/ai/bt/BT_Composite_Node.h"

// Ticks its children from the first on every tick until one runs or succeeds; fails when none does. It
// remembers nothing between ticks.
class BT_Selector_Node : public BT_Composite_Node
{
public:
    using BT_Composite_Node::BT_Composite_Node;
    BT_Status Update() override;
};
