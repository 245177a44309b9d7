/*
 * Ties the node names written in tree files to enum values by position alone. A name found at
 * index 13, "Leaf_AttackPlayer", stands for the enumerator with value 13, so both lists must keep
 * the same order.
 */
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

// The node kinds a tree file can name; the value is the name's position in BT_NodeNames.
enum class BT_NodeType : std::int32_t
{
    Root = 0,
    Sequence_Node,
    Selector_Node,
    Inverse_Node,
    Parallel_Node,
    Randomize_Node,
    Leaf_MoveToPlayer,
    Leaf_WaitThreeSeconds,
    Leaf_IsPlayerNearby,
    Leaf_MoveToHome,
    Leaf_StareAtPlayer,
    Leaf_RunAwayFromPlayer,
    Leaf_IsPlayerInSight,
    Leaf_AttackPlayer,
    Leaf_IsPlayerInAttackRange,
    Leaf_IsAttackReady,
    Leaf_Surprise,
    Leaf_AmIHome,
    Leaf_MoveToNearbyPosition,
    Leaf_EnterCombat,
    Leaf_IsInCombat,
};

// A new kind needs an entry at the same place in both lists and a larger array size. Too many
// names fail to compile, but a missing or swapped one compiles and shifts the mapping.
inline constexpr std::array<std::string_view, 21> BT_NodeNames{
    "Root",
    "Sequence_Node",
    "Selector_Node",
    "Inverse_Node",
    "Parallel_Node",
    "Randomize_Node",
    "Leaf_MoveToPlayer",
    "Leaf_WaitThreeSeconds",
    "Leaf_IsPlayerNearby",
    "Leaf_MoveToHome",
    "Leaf_StareAtPlayer",
    "Leaf_RunAwayFromPlayer",
    "Leaf_IsPlayerInSight",
    "Leaf_AttackPlayer",
    "Leaf_IsPlayerInAttackRange",
    "Leaf_IsAttackReady",
    "Leaf_Surprise",
    "Leaf_AmIHome",
    "Leaf_MoveToNearbyPosition",
    "Leaf_EnterCombat",
    "Leaf_IsInCombat",
};
