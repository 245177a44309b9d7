#pragma once
#include <cstddef>

// What a navigation graph build met besides the graph itself: what it left out of a damaged or hostile mesh,
// how much work it did, and whether it was stopped.
struct NavigationBuildReport
{
    std::size_t polygons = 0;     // the mesh's polygons
    std::size_t withoutArea = 0;  // left out: their corners lie on one point or one line
    // Edges shared by more polygons than any walkable surface has; they link none of them, so that one edge
    // cannot make every pair of polygons around it neighbours.
    std::size_t crowdedEdges = 0;
    std::size_t unplacedNodes = 0;  // nodes the grid did not take: their footprints exceeded its budget
    std::size_t steps = 0;          // units of work done (a vertex, a polygon, an edge, a link, a cell test)
    bool stopped = false;           // a stop was asked for; the graph was left empty
};
