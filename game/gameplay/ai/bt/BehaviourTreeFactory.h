#pragma once
#include <memory>

#include "game/gameplay/ai/bt/BT_NodeType.h"

class BehaviourTree;
class BT_Node;

// A new node of the kind for the tree; empty for "Randomize_Node" and for values outside the table.
std::shared_ptr<BT_Node> CreateBehaviourTreeNode(BT_NodeType type, BehaviourTree* tree);
