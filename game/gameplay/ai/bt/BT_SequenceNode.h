#pragma once
#include <cstdint>

#include "game/gameplay/ai/bt/BT_Composite_Node.h"

// Ticks its children in order while they succeed; a running child is resumed on the next tick without
// ticking the ones before it again. Succeeds past its last child, fails at the first failure.
class BT_SequenceNode : public BT_Composite_Node
{
public:
    using BT_Composite_Node::BT_Composite_Node;
    void OnEnter() override { childIndex = 0; }
    BT_Status Update() override;

    std::int32_t childIndex = 0;
};
