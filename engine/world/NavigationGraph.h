#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/math/Vector3.h"
#include "engine/world/KivG_Node.h"
#include "engine/world/NavigationBuildReport.h"
#include "engine/world/NavigationPath.h"

class Actor;
struct PositionsImportResult;

// The level's navigation graph, owned by the scene: one node per polygon of the level's navigation mesh,
// polygons sharing an edge as neighbours, an A* search over the node centres, nearest-node and radius
// queries, and a coarse grid of the nodes over 512 x 512 cells. Built once on the level-loading thread,
// queried on the main thread; searches write into the nodes, so two must never run at once.
class NavigationGraph
{
public:
    using Point = CommonUtilities::Vector3<float>;
    using Cell = std::vector<KivG_Node*>;

    static constexpr std::int32_t CellSize = 512;
    // A search gives up after this many expansions and returns the best partial path.
    static constexpr std::size_t MaxExpansions = 500;
    // Crowding penalty of the fallback: added to a node's h per other enemy within the radius.
    static constexpr std::int32_t CrowdPenalty = 5000;
    static constexpr float CrowdRadius = 500.0f;
    // The grid is not used by the queries; its size is bounded so that a huge mesh cannot make it
    // exhaust memory.
    static constexpr std::int32_t MaxGridCells = 1024;
    // A walkable surface has at most two polygons on an edge; an edge shared by more than this many links
    // none of them (a hostile mesh could otherwise make every pair of its polygons neighbours).
    static constexpr std::size_t MaxPolygonsOnAnEdge = 8;
    // Cell tests the grid may spend per node, and in any case: a mesh of huge triangles would otherwise
    // test every triangle against every cell.
    static constexpr std::size_t GridTestsPerNode = 64;
    static constexpr std::size_t GridTestsAtLeast = std::size_t{1} << 20;

    NavigationGraph();
    ~NavigationGraph();
    NavigationGraph(const NavigationGraph&) = delete;
    NavigationGraph& operator=(const NavigationGraph&) = delete;

    // Rebuilds the graph from the imported navigation mesh. Polygons with fewer than three indices, with
    // an index outside their mesh's vertices or without area are left out. Polygons sharing two corners
    // are neighbours, unless more than MaxPolygonsOnAnEdge share them. The build asks the stop flag (a
    // level load's) as it goes: once it is set, the build ends early and leaves the graph empty. Its time
    // grows with the mesh (and, for polygons of more than three corners, with their corners squared; the
    // importer hands over triangles). The report says what was left out.
    NavigationBuildReport Build(const PositionsImportResult& meshes, const bool* stop = nullptr);

    // Null when the graph has no node; ties keep the earlier node.
    KivG_Node* FindNearestNode(const Point& point) const;
    // Nodes whose centre lies strictly within the radius, in node-list order.
    std::vector<std::shared_ptr<KivG_Node>> GetNodesInRadius(const Point& point, float radius) const;
    // A* from the node nearest the start to the node nearest the goal; the requester is left out of the
    // crowding penalty of the fallback.
    NavigationPath FindPath(const Point& start, const Point& goal, const Actor* requester);
    // The grid cells whose column the triangle's footprint overlaps, columns outer and rows inner.
    std::vector<Cell*> CollectTriangleCells(const std::array<Point, 3>& triangle);

    // The cost of a step between two points, height ignored: 10 per unit straight, 14 diagonally, from
    // the differences truncated to whole units.
    static std::int32_t StepCost(const Point& from, const Point& to);

    Actor* navMeshActor = nullptr;  // the display actor; the scene owns it
    std::vector<Point> vertices;    // in level axes
    std::vector<std::shared_ptr<KivG_Node>> nodes;
    std::vector<Cell> cells;  // row-major: column + row x columns
    std::int32_t cellWidth = CellSize;
    std::int32_t cellDepth = CellSize;
    std::int32_t columns = 0;
    std::int32_t rows = 0;

private:
    // The open-list entries of a search, lowest g + h first, ties by the order the nodes were added.
    struct OpenEntry
    {
        std::int64_t f;
        std::uint32_t order;
        KivG_Node* node;
    };

    class BuildWork;
    // The grid cells a triangle's footprint covers (columns and rows, inclusive); empty when first > last.
    struct CellRange
    {
        std::int64_t firstColumn = 0;
        std::int64_t lastColumn = -1;
        std::int64_t firstRow = 0;
        std::int64_t lastRow = -1;
    };

    void AddNodes(const PositionsImportResult& meshes, BuildWork& work, NavigationBuildReport& report);
    void LinkNeighbours(BuildWork& work, NavigationBuildReport& report);
    void BuildGrid(float smallestX, float largestX, float smallestZ, float largestZ, BuildWork& work,
                   NavigationBuildReport& report);
    bool HasArea(const std::vector<std::uint32_t>& polygon, std::size_t offset) const;
    CellRange TriangleCellRange(const std::array<Point, 3>& triangle) const;
    std::size_t CellTestCount(const std::array<Point, 3>& triangle) const;
    void CollectTriangleCells(const std::array<Point, 3>& triangle, std::vector<Cell*>& found,
                              BuildWork* work);
    void Clear();
    void ApplyCrowdPenalty(const Actor* requester);
    NavigationPath PathTo(const KivG_Node* end, const KivG_Node* start, bool found) const;

    // Scratch of the searches, kept between them.
    std::vector<OpenEntry> openHeap;
    std::vector<KivG_Node*> closed;
    std::uint32_t searchStamp = 0;
};
