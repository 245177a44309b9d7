// The build of the navigation graph from an imported mesh: nodes, neighbours and the grid.
#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/assets/PositionsImportResult.h"
#include "engine/world/NavigationGraph.h"
#include "engine/world/TriangleBoxOverlap.h"
#include "engine/world/level/LoadCancel.h"

namespace
{
using Point = NavigationGraph::Point;

constexpr float LargestFloat = 3.4028235e38f;

// floor(value / size) as a cell index, clamped into [lowest, highest + 1] so that an out-of-range
// coordinate (or a huge one) lands outside the grid instead of overflowing.
std::int64_t CellIndex(float value, std::int32_t size, std::int64_t lowest, std::int64_t highest)
{
    const double index = std::floor(static_cast<double>(value) / static_cast<double>(size));
    return static_cast<std::int64_t>(
        std::clamp(index, static_cast<double>(lowest - 1), static_cast<double>(highest + 1)));
}

// How many cells of the given size cover the extent, bounded.
std::int32_t CellCount(float smallest, float largest, std::int32_t size)
{
    const double count = std::ceil((std::fabs(static_cast<double>(smallest)) + static_cast<double>(largest)) /
                                   static_cast<double>(size));
    if (!(count > 0.0))
    {
        return 0;
    }
    return static_cast<std::int32_t>(std::min(count, static_cast<double>(NavigationGraph::MaxGridCells)));
}
}  // namespace

// Counts the build's work in steps and asks the stop flag every CheckInterval steps: often enough that a
// stop ends the build within a fraction of a millisecond, seldom enough to cost nothing in its loops.
class NavigationGraph::BuildWork
{
public:
    explicit BuildWork(const bool* stop) : stop(stop) {}

    // Counts a step; false once a stop has been asked for.
    bool Step()
    {
        if ((++steps & (CheckInterval - 1)) == 0 && Kiv::IsLoadCancelled(stop))
        {
            stopped = true;
        }
        return !stopped;
    }
    bool Stopped() const { return stopped; }
    std::size_t Steps() const { return steps; }

private:
    static constexpr std::size_t CheckInterval = 1024;
    const bool* stop;
    std::size_t steps = 0;
    bool stopped = false;
};

NavigationBuildReport NavigationGraph::Build(const PositionsImportResult& meshes, const bool* stop)
{
    Clear();
    NavigationBuildReport report;
    BuildWork work(stop);

    float smallestX = 0.0f;
    float largestX = 0.0f;
    float smallestZ = 0.0f;
    float largestZ = 0.0f;
    for (const PositionsMeshPart& mesh : meshes.parts)
    {
        for (const ImportedVertex& vertex : mesh.vertices)
        {
            // A quarter turn about y into the level's axes.
            const Point point{-vertex.position[2], vertex.position[1], vertex.position[0]};
            smallestX = std::min(smallestX, point.x);
            largestX = std::max(largestX, point.x);
            smallestZ = std::min(smallestZ, point.z);
            largestZ = std::max(largestZ, point.z);
            vertices.push_back(point);
            if (!work.Step())
            {
                break;
            }
        }
    }

    AddNodes(meshes, work, report);
    LinkNeighbours(work, report);
    std::erase_if(nodes, [](const std::shared_ptr<KivG_Node>& node) { return node->neighbours.empty(); });
    BuildGrid(smallestX, largestX, smallestZ, largestZ, work, report);
    report.steps = work.Steps();
    if (work.Stopped())
    {
        Clear();
        report.stopped = true;
    }
    return report;
}

void NavigationGraph::Clear()
{
    vertices.clear();
    nodes.clear();
    cells.clear();
    columns = 0;
    rows = 0;
}

void NavigationGraph::AddNodes(const PositionsImportResult& meshes, BuildWork& work,
                               NavigationBuildReport& report)
{
    std::size_t offset = 0;
    for (const PositionsMeshPart& mesh : meshes.parts)
    {
        report.polygons += mesh.polygons.size();
        for (const std::vector<std::uint32_t>& polygon : mesh.polygons)
        {
            if (!work.Step())
            {
                return;
            }
            const bool valid = polygon.size() >= 3 && std::all_of(polygon.begin(), polygon.end(),
                                                                  [&mesh](std::uint32_t index)
                                                                  { return index < mesh.vertices.size(); });
            if (!valid)
            {
                continue;
            }
            // Without area a polygon is no ground to walk on, and its corners (welded into one point, say)
            // could be shared by any number of others.
            if (!HasArea(polygon, offset))
            {
                ++report.withoutArea;
                continue;
            }
            auto node = std::make_shared<KivG_Node>();
            node->vertexIndices.reserve(polygon.size());
            Point sum;
            for (const std::uint32_t index : polygon)
            {
                const std::size_t global = offset + index;
                node->vertexIndices.push_back(static_cast<std::int32_t>(global));
                sum += vertices[global];
            }
            node->centre = sum / static_cast<float>(polygon.size());
            nodes.push_back(std::move(node));
        }
        offset += mesh.vertices.size();
    }
}

bool NavigationGraph::HasArea(const std::vector<std::uint32_t>& polygon, std::size_t offset) const
{
    // Some triangle of the fan from the first corner spans an area (in double precision, so that only
    // corners on one line, or not numbers at all, count as none).
    const Point& first = vertices[offset + polygon[0]];
    for (std::size_t i = 1; i + 1 < polygon.size(); ++i)
    {
        const Point& b = vertices[offset + polygon[i]];
        const Point& c = vertices[offset + polygon[i + 1]];
        const double ux = static_cast<double>(b.x) - first.x;
        const double uy = static_cast<double>(b.y) - first.y;
        const double uz = static_cast<double>(b.z) - first.z;
        const double vx = static_cast<double>(c.x) - first.x;
        const double vy = static_cast<double>(c.y) - first.y;
        const double vz = static_cast<double>(c.z) - first.z;
        const double nx = uy * vz - uz * vy;
        const double ny = uz * vx - ux * vz;
        const double nz = ux * vy - uy * vx;
        if (nx * nx + ny * ny + nz * nz > 0.0)
        {
            return true;
        }
    }
    return false;
}

void NavigationGraph::LinkNeighbours(BuildWork& work, NavigationBuildReport& report)
{
    // Two nodes are neighbours when they share two corners. Every pair of a node's corners is listed with
    // the node; sorted, the nodes sharing a pair stand together, and each of them is a neighbour of the
    // others. Each node A is appended to its partners' lists once, in node order.
    struct PairUse
    {
        std::uint64_t corners;  // lower index in the high half
        std::uint32_t node;
        bool operator<(const PairUse& other) const
        {
            return corners != other.corners ? corners < other.corners : node < other.node;
        }
    };
    std::vector<PairUse> uses;
    uses.reserve(nodes.size() * 3);
    std::vector<std::int32_t> corners;
    for (std::size_t n = 0; n < nodes.size(); ++n)
    {
        corners = nodes[n]->vertexIndices;
        std::sort(corners.begin(), corners.end());
        corners.erase(std::unique(corners.begin(), corners.end()), corners.end());
        for (std::size_t i = 0; i < corners.size(); ++i)
        {
            for (std::size_t j = i + 1; j < corners.size(); ++j)
            {
                if (!work.Step())
                {
                    return;
                }
                const std::uint64_t key =
                    (static_cast<std::uint64_t>(corners[i]) << 32) | static_cast<std::uint32_t>(corners[j]);
                uses.push_back({key, static_cast<std::uint32_t>(n)});
            }
        }
    }
    std::sort(uses.begin(), uses.end());

    std::vector<std::pair<std::uint32_t, std::uint32_t>> links;  // (node, neighbour)
    for (std::size_t begin = 0; begin < uses.size();)
    {
        std::size_t end = begin + 1;
        while (end < uses.size() && uses[end].corners == uses[begin].corners)
        {
            ++end;
        }
        if (end - begin > MaxPolygonsOnAnEdge)
        {
            ++report.crowdedEdges;
            begin = end;
            continue;
        }
        for (std::size_t a = begin; a < end; ++a)
        {
            for (std::size_t b = begin; b < end; ++b)
            {
                if (a != b)
                {
                    if (!work.Step())
                    {
                        return;
                    }
                    links.emplace_back(uses[b].node, uses[a].node);
                }
            }
        }
        begin = end;
    }
    // Nodes sharing more than two corners meet on several pairs: each is listed once.
    std::sort(links.begin(), links.end());
    links.erase(std::unique(links.begin(), links.end()), links.end());
    for (const auto& [node, neighbour] : links)
    {
        if (!work.Step())
        {
            return;
        }
        nodes[node]->neighbours.push_back(nodes[neighbour].get());
    }
}

void NavigationGraph::BuildGrid(float smallestX, float largestX, float smallestZ, float largestZ,
                                BuildWork& work, NavigationBuildReport& report)
{
    cellWidth = CellSize;
    cellDepth = CellSize;
    columns = CellCount(smallestX, largestX, cellWidth);
    rows = CellCount(smallestZ, largestZ, cellDepth);
    if (work.Stopped())
    {
        return;
    }
    cells.assign(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows), Cell{});
    std::size_t budget = std::max(GridTestsAtLeast, GridTestsPerNode * nodes.size());
    std::vector<Cell*> found;
    for (const auto& node : nodes)
    {
        const auto& indices = node->vertexIndices;
        const std::array<Point, 3> triangle{vertices[static_cast<std::size_t>(indices[0])],
                                            vertices[static_cast<std::size_t>(indices[1])],
                                            vertices[static_cast<std::size_t>(indices[2])]};
        const std::size_t tests = CellTestCount(triangle);
        if (tests > budget)
        {
            ++report.unplacedNodes;
            continue;
        }
        budget -= tests;
        found.clear();
        CollectTriangleCells(triangle, found, &work);
        if (work.Stopped())
        {
            return;
        }
        for (Cell* cell : found)
        {
            cell->push_back(node.get());
        }
    }
}

std::vector<NavigationGraph::Cell*> NavigationGraph::CollectTriangleCells(
    const std::array<Point, 3>& triangle)
{
    std::vector<Cell*> found;
    CollectTriangleCells(triangle, found, nullptr);
    return found;
}

NavigationGraph::CellRange NavigationGraph::TriangleCellRange(const std::array<Point, 3>& triangle) const
{
    CellRange range;
    if (columns <= 0 || rows <= 0 || cellWidth <= 0 || cellDepth <= 0)
    {
        return range;
    }
    const float smallestX = std::min({triangle[0].x, triangle[1].x, triangle[2].x});
    const float largestX = std::max({triangle[0].x, triangle[1].x, triangle[2].x});
    const float smallestZ = std::min({triangle[0].z, triangle[1].z, triangle[2].z});
    const float largestZ = std::max({triangle[0].z, triangle[1].z, triangle[2].z});
    range.firstColumn = std::max<std::int64_t>(CellIndex(smallestX, cellWidth, 0, columns - 1), 0);
    range.lastColumn = std::min<std::int64_t>(CellIndex(largestX, cellWidth, 0, columns - 1), columns - 1);
    range.firstRow = std::max<std::int64_t>(CellIndex(smallestZ, cellDepth, 0, rows - 1), 0);
    range.lastRow = std::min<std::int64_t>(CellIndex(largestZ, cellDepth, 0, rows - 1), rows - 1);
    return range;
}

std::size_t NavigationGraph::CellTestCount(const std::array<Point, 3>& triangle) const
{
    const CellRange range = TriangleCellRange(triangle);
    if (range.lastColumn < range.firstColumn || range.lastRow < range.firstRow)
    {
        return 0;
    }
    return static_cast<std::size_t>(range.lastColumn - range.firstColumn + 1) *
           static_cast<std::size_t>(range.lastRow - range.firstRow + 1);
}

void NavigationGraph::CollectTriangleCells(const std::array<Point, 3>& triangle, std::vector<Cell*>& found,
                                           BuildWork* work)
{
    const CellRange range = TriangleCellRange(triangle);
    for (std::int64_t c = range.firstColumn; c <= range.lastColumn; ++c)
    {
        for (std::int64_t r = range.firstRow; r <= range.lastRow; ++r)
        {
            if (work != nullptr && !work->Step())
            {
                return;
            }
            const std::array<Point, 2> box{
                Point{static_cast<float>(c * cellWidth), -LargestFloat, static_cast<float>(r * cellDepth)},
                Point{static_cast<float>((c + 1) * cellWidth), LargestFloat,
                      static_cast<float>((r + 1) * cellDepth)}};
            if (TriangleBoxOverlap(triangle, box))
            {
                found.push_back(&cells[static_cast<std::size_t>(c + r * columns)]);
            }
        }
    }
}
