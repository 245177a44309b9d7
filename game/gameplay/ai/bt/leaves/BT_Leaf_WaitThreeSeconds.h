#pragma once
#include "game/gameplay/ai/bt/BT_Leaf_Node.h"

// Fails on every tick until more than 10 s of tree time have gathered, then succeeds once and starts again.
// The time survives while other branches run.
class BT_Leaf_WaitThreeSeconds : public BT_Leaf_Node
{
public:
    using BT_Leaf_Node::BT_Leaf_Node;
    BT_Status Update() override;

    float timer = 0.0f;
};
