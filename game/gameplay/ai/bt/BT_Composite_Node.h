#pragma once
#include <memory>
#include <vector>

#include "game/gameplay/ai/bt/BT_Node.h"

// A node that ticks child nodes, in the order the tree file lists them.
class BT_Composite_Node : public BT_Node
{
public:
    explicit BT_Composite_Node(BehaviourTree* tree) : BT_Node(tree) { isComposite = true; }

    std::vector<std::shared_ptr<BT_Node>> children;
};
