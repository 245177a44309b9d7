#pragma once
#include <array>
#include <vector>

class NavigationGraph;

// Builds the graph from a navigation mesh of square cells (two triangles each) on the floor at height 0,
// covering [minX, maxX] x [minZ, maxZ] in level axes, leaving out the cells whose centre lies inside one of
// the holes (min x, min z, max x, max z). The mesh is written in the importer's axes, so the graph's own
// turn brings it back onto the floor.
void BuildNavigationGrid(NavigationGraph& graph, float minX, float maxX, float minZ, float maxZ, float cell,
                         const std::vector<std::array<float, 4>>& holes = {});
