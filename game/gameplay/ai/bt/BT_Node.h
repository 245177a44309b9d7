#pragma once
#include "game/gameplay/ai/bt/BT_Status.h"

class BehaviourTree;

// A node of an enemy's behaviour tree. Nodes are only ever held by shared pointers; the status of the
// last tick persists, and a node that answered Running is not entered again on its next tick.
class BT_Node
{
public:
    explicit BT_Node(BehaviourTree* tree) : tree(tree) {}
    BT_Node(const BT_Node&) = delete;
    BT_Node& operator=(const BT_Node&) = delete;
    virtual ~BT_Node() = default;

    virtual void OnEnter() {}
    virtual BT_Status Update() { return BT_Status::None; }

    // Enters the node unless it is still running, then updates it and keeps the result.
    BT_Status Tick()
    {
        if (status != BT_Status::Running)
        {
            OnEnter();
        }
        status = Update();
        return status;
    }

    BT_Status status = BT_Status::None;
    BehaviourTree* tree;
    bool isComposite = false;
};
