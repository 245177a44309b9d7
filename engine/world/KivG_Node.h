#pragma once
#include <cstdint>
#include <vector>

// One polygon of the navigation graph. The path-search fields come with the gameplay layer.
struct KivG_Node
{
    std::vector<std::uint32_t> vertexIndices;  // into the graph's vertices
};
