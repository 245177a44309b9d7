/*
 * Maps a node kind to a newly made node object bound to the given tree. It creates single nodes
 * only: attaching children and setting the tree's root is left to the caller. Kinds without a
 * class give null, so the result must be checked before use.
 */
#include "game/gameplay/ai/bt/BehaviourTreeFactory.h"

#include "game/gameplay/ai/bt/BT_Inverse_Node.h"
#include "game/gameplay/ai/bt/BT_Parallel_Node.h"
#include "game/gameplay/ai/bt/BT_Selector_Node.h"
#include "game/gameplay/ai/bt/BT_SequenceNode.h"
#include "game/gameplay/ai/bt/leaves/BT_Leaf_AmIHome.h"
#include "game/gameplay/ai/bt/leaves/BT_Leaf_AttackPlayer.h"
#include "game/gameplay/ai/bt/leaves/BT_Leaf_EnterCombat.h"
#include "game/gameplay/ai/bt/leaves/BT_Leaf_IsAttackReady.h"
#include "game/gameplay/ai/bt/leaves/BT_Leaf_IsInCombat.h"
#include "game/gameplay/ai/bt/leaves/BT_Leaf_IsPlayerInAttackRange.h"
#include "game/gameplay/ai/bt/leaves/BT_Leaf_IsPlayerInSight.h"
#include "game/gameplay/ai/bt/leaves/BT_Leaf_IsPlayerNearby.h"
#include "game/gameplay/ai/bt/leaves/BT_Leaf_MoveToHome.h"
#include "game/gameplay/ai/bt/leaves/BT_Leaf_MoveToNearbyPosition.h"
#include "game/gameplay/ai/bt/leaves/BT_Leaf_MoveToPlayer.h"
#include "game/gameplay/ai/bt/leaves/BT_Leaf_RunAwayFromPlayer.h"
#include "game/gameplay/ai/bt/leaves/BT_Leaf_StareAtPlayer.h"
#include "game/gameplay/ai/bt/leaves/BT_Leaf_Suprise.h"
#include "game/gameplay/ai/bt/leaves/BT_Leaf_WaitThreeSeconds.h"

// Each call returns a separate node, which matters because nodes carry their own state, such as
// the last status or a sequence's child index. BT_Node keeps the tree as a plain pointer, so the
// tree has to outlive its nodes; a shared pointer back would form a cycle with the tree's root.
std::shared_ptr<BT_Node> CreateBehaviourTreeNode(BT_NodeType type, BehaviourTree* tree)
{
    switch (type)
    {
        // The root is an ordinary selector: on every tick its children are tried in order, so a
        // branch listed earlier can take over from a later one that was running.
        case BT_NodeType::Root:
        case BT_NodeType::Selector_Node:
            return std::make_shared<BT_Selector_Node>(tree);
        case BT_NodeType::Sequence_Node:
            return std::make_shared<BT_SequenceNode>(tree);
        case BT_NodeType::Inverse_Node:
            return std::make_shared<BT_Inverse_Node>(tree);
        case BT_NodeType::Parallel_Node:
            return std::make_shared<BT_Parallel_Node>(tree);
        // This kind has a name and a value but makes no node.
        case BT_NodeType::Randomize_Node:
            return nullptr;
        case BT_NodeType::Leaf_MoveToPlayer:
            return std::make_shared<BT_Leaf_MoveToPlayer>(tree);
        case BT_NodeType::Leaf_WaitThreeSeconds:
            return std::make_shared<BT_Leaf_WaitThreeSeconds>(tree);
        case BT_NodeType::Leaf_IsPlayerNearby:
            return std::make_shared<BT_Leaf_IsPlayerNearby>(tree);
        case BT_NodeType::Leaf_MoveToHome:
            return std::make_shared<BT_Leaf_MoveToHome>(tree);
        case BT_NodeType::Leaf_StareAtPlayer:
            return std::make_shared<BT_Leaf_StareAtPlayer>(tree);
        case BT_NodeType::Leaf_RunAwayFromPlayer:
            return std::make_shared<BT_Leaf_RunAwayFromPlayer>(tree);
        case BT_NodeType::Leaf_IsPlayerInSight:
            return std::make_shared<BT_Leaf_IsPlayerInSight>(tree);
        case BT_NodeType::Leaf_AttackPlayer:
            return std::make_shared<BT_Leaf_AttackPlayer>(tree);
        case BT_NodeType::Leaf_IsPlayerInAttackRange:
            return std::make_shared<BT_Leaf_IsPlayerInAttackRange>(tree);
        case BT_NodeType::Leaf_IsAttackReady:
            return std::make_shared<BT_Leaf_IsAttackReady>(tree);
        // The enumerator and the class spell this word differently; the tree file uses the
        // enumerator's spelling.
        case BT_NodeType::Leaf_Surprise:
            return std::make_shared<BT_Leaf_Suprise>(tree);
        case BT_NodeType::Leaf_AmIHome:
            return std::make_shared<BT_Leaf_AmIHome>(tree);
        case BT_NodeType::Leaf_MoveToNearbyPosition:
            return std::make_shared<BT_Leaf_MoveToNearbyPosition>(tree);
        case BT_NodeType::Leaf_EnterCombat:
            return std::make_shared<BT_Leaf_EnterCombat>(tree);
        case BT_NodeType::Leaf_IsInCombat:
            return std::make_shared<BT_Leaf_IsInCombat>(tree);
    }
    // Reached for a value outside the enumerators, for example from a cast integer. With no
    // default case, compilers can warn when a new kind is not handled above.
    return nullptr;
}
