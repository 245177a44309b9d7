#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/math/Vector3.h"

// One polygon of the navigation graph with the fields a path search leaves behind on it.
struct KivG_Node
{
    std::vector<std::int32_t> vertexIndices;  // into the graph's vertices
    std::vector<KivG_Node*> neighbours;       // nodes sharing an edge with this one
    CommonUtilities::Vector3<float> centre;   // mean of the polygon's vertices
    KivG_Node* parent = nullptr;              // search: the node this one was reached from
    std::int32_t h = 0;                       // search: estimated cost to the goal
    std::int32_t g = 0;                       // search: cost from the start
    bool blocked = false;                     // a search never enters a blocked node

    // Search bookkeeping: which search last listed the node, and where. Lets a search test open and closed
    // membership without scanning its lists.
    std::uint32_t searchStamp = 0;
    std::uint32_t searchOrder = 0;  // when it joined the open list
    std::uint8_t searchList = 0;    // 1 open, 2 closed, under the stamp's search
};
