#pragma once
#include <cstddef>

#include "engine/world/Octree.h"

// How many boxes the octree stores, in all its nodes.
inline std::size_t CountOctreeObjects(const Node& node)
{
    std::size_t count = node.objects.size();
    for (const auto& child : node.children)
    {
        count += CountOctreeObjects(*child);
    }
    return count;
}
