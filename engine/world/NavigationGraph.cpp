#include "engine/world/NavigationGraph.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/assets/PositionsImportResult.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/core/math/FastMath.h"
#include "engine/world/Actor.h"
#include "engine/world/Scene.h"
#include "engine/world/SceneProvider.h"
#include "engine/world/TriangleBoxOverlap.h"

namespace
{
using Point = NavigationGraph::Point;

constexpr std::uint8_t OpenList = 1;
constexpr std::uint8_t ClosedList = 2;
constexpr float LargestFloat = 3.4028235e38f;

float Distance(const Point& a, const Point& b)
{
    return CommonUtilities::FastSqrt((a - b).LengthSqr());
}

// A coordinate difference as whole units, bounded so that costs stay far from the int32 range.
std::int64_t WholeUnits(float a, float b)
{
    const float difference = std::fabs(a - b);
    if (!(difference < 1.0e8f))
    {
        return difference != difference ? 0 : 100000000;
    }
    return static_cast<std::int64_t>(difference);
}

std::int32_t SaturatedAdd(std::int32_t a, std::int64_t b)
{
    const std::int64_t sum = static_cast<std::int64_t>(a) + b;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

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

bool HeapAfter(const auto& a, const auto& b)
{
    return a.f != b.f ? a.f > b.f : a.order > b.order;
}
}  // namespace

NavigationGraph::NavigationGraph() = default;

NavigationGraph::~NavigationGraph() = default;

std::int32_t NavigationGraph::StepCost(const Point& from, const Point& to)
{
    const std::int64_t dx = WholeUnits(from.x, to.x);
    const std::int64_t dz = WholeUnits(from.z, to.z);
    return static_cast<std::int32_t>(10 * std::max(dx, dz) + 4 * std::min(dx, dz));
}

void NavigationGraph::Build(const PositionsImportResult& meshes)
{
    vertices.clear();
    nodes.clear();
    cells.clear();
    columns = 0;
    rows = 0;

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
        }
    }

    std::size_t offset = 0;
    for (const PositionsMeshPart& mesh : meshes.parts)
    {
        for (const std::vector<std::uint32_t>& polygon : mesh.polygons)
        {
            const bool valid = polygon.size() >= 3 && std::all_of(polygon.begin(), polygon.end(),
                                                                  [&mesh](std::uint32_t index)
                                                                  { return index < mesh.vertices.size(); });
            if (!valid)
            {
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

    LinkNeighbours();
    std::erase_if(nodes, [](const std::shared_ptr<KivG_Node>& node) { return node->neighbours.empty(); });
    BuildGrid(smallestX, largestX, smallestZ, largestZ);
}

void NavigationGraph::LinkNeighbours()
{
    // Two nodes are neighbours when at least two (index of one, index of the other) pairs are equal. The
    // nodes using each vertex (once per use) give every node's counts without comparing all pairs; each
    // node A is appended to its partners' lists in node order, as a comparison of all pairs would.
    std::vector<std::vector<std::uint32_t>> users(vertices.size());
    for (std::size_t i = 0; i < nodes.size(); ++i)
    {
        for (const std::int32_t index : nodes[i]->vertexIndices)
        {
            users[static_cast<std::size_t>(index)].push_back(static_cast<std::uint32_t>(i));
        }
    }
    std::vector<std::uint32_t> counts(nodes.size(), 0);
    std::vector<std::uint32_t> touched;
    for (std::size_t a = 0; a < nodes.size(); ++a)
    {
        for (const std::int32_t index : nodes[a]->vertexIndices)
        {
            for (const std::uint32_t b : users[static_cast<std::size_t>(index)])
            {
                if (b != a && counts[b]++ == 0)
                {
                    touched.push_back(b);
                }
            }
        }
        for (const std::uint32_t b : touched)
        {
            if (counts[b] >= 2)
            {
                nodes[b]->neighbours.push_back(nodes[a].get());
            }
            counts[b] = 0;
        }
        touched.clear();
    }
}

void NavigationGraph::BuildGrid(float smallestX, float largestX, float smallestZ, float largestZ)
{
    cellWidth = CellSize;
    cellDepth = CellSize;
    columns = CellCount(smallestX, largestX, cellWidth);
    rows = CellCount(smallestZ, largestZ, cellDepth);
    cells.assign(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows), Cell{});
    for (const auto& node : nodes)
    {
        const auto& indices = node->vertexIndices;
        const std::array<Point, 3> triangle{vertices[static_cast<std::size_t>(indices[0])],
                                            vertices[static_cast<std::size_t>(indices[1])],
                                            vertices[static_cast<std::size_t>(indices[2])]};
        for (Cell* cell : CollectTriangleCells(triangle))
        {
            cell->push_back(node.get());
        }
    }
}

std::vector<NavigationGraph::Cell*> NavigationGraph::CollectTriangleCells(
    const std::array<Point, 3>& triangle)
{
    std::vector<Cell*> found;
    if (columns <= 0 || rows <= 0 || cellWidth <= 0 || cellDepth <= 0)
    {
        return found;
    }
    const float smallestX = std::min({triangle[0].x, triangle[1].x, triangle[2].x});
    const float largestX = std::max({triangle[0].x, triangle[1].x, triangle[2].x});
    const float smallestZ = std::min({triangle[0].z, triangle[1].z, triangle[2].z});
    const float largestZ = std::max({triangle[0].z, triangle[1].z, triangle[2].z});
    const std::int64_t firstColumn =
        std::max<std::int64_t>(CellIndex(smallestX, cellWidth, 0, columns - 1), 0);
    const std::int64_t lastColumn =
        std::min<std::int64_t>(CellIndex(largestX, cellWidth, 0, columns - 1), columns - 1);
    const std::int64_t firstRow = std::max<std::int64_t>(CellIndex(smallestZ, cellDepth, 0, rows - 1), 0);
    const std::int64_t lastRow =
        std::min<std::int64_t>(CellIndex(largestZ, cellDepth, 0, rows - 1), rows - 1);
    for (std::int64_t c = firstColumn; c <= lastColumn; ++c)
    {
        for (std::int64_t r = firstRow; r <= lastRow; ++r)
        {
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
    return found;
}

KivG_Node* NavigationGraph::FindNearestNode(const Point& point) const
{
    // Distances are compared as the fast estimate gives them. The estimate is within 0.04% of the true
    // length, so a node whose squared distance exceeds the best one's by 0.2% can never be estimated
    // closer: only nodes within that margin need the estimate.
    constexpr float Margin = 1.002f;
    KivG_Node* nearest = nullptr;
    float nearestDistance = 0.0f;
    float nearestSquared = 0.0f;
    for (const auto& node : nodes)
    {
        if (node == nullptr)
        {
            continue;
        }
        const float squared = (node->centre - point).LengthSqr();
        if (nearest != nullptr && !(squared < nearestSquared * Margin))
        {
            continue;
        }
        const float distance = CommonUtilities::FastSqrt(squared);
        if (nearest == nullptr || distance < nearestDistance)
        {
            nearest = node.get();
            nearestDistance = distance;
            nearestSquared = squared;
        }
    }
    return nearest;
}

std::vector<std::shared_ptr<KivG_Node>> NavigationGraph::GetNodesInRadius(const Point& point,
                                                                          float radius) const
{
    std::vector<std::shared_ptr<KivG_Node>> found;
    for (const auto& node : nodes)
    {
        if (node != nullptr && Distance(node->centre, point) < radius)
        {
            found.push_back(node);
        }
    }
    return found;
}

NavigationPath NavigationGraph::FindPath(const Point& start, const Point& goal, const Actor* requester)
{
    KivG_Node* first = FindNearestNode(start);
    KivG_Node* target = FindNearestNode(goal);
    if (first == nullptr || target == nullptr)
    {
        return {};
    }

    // A new stamp makes every node's list membership from earlier searches void. When the counter wraps,
    // old stamps could look current again: clear them once.
    if (++searchStamp == 0)
    {
        for (const auto& node : nodes)
        {
            node->searchStamp = 0;
        }
        searchStamp = 1;
    }
    openHeap.clear();
    closed.clear();
    openHeap.reserve(MaxExpansions);
    closed.reserve(MaxExpansions);

    // The start node's search values are set afresh: an earlier search may have left costs and crowding
    // penalties on it.
    first->g = 0;
    first->h = StepCost(first->centre, goal);
    first->parent = nullptr;
    first->searchStamp = searchStamp;
    first->searchList = OpenList;
    first->searchOrder = 0;
    std::uint32_t nextOrder = 1;
    std::size_t openCount = 1;
    openHeap.push_back({first->h, 0, first});

    std::size_t expansions = 0;
    while (true)
    {
        if (++expansions > MaxExpansions)
        {
            break;
        }
        KivG_Node* current = nullptr;
        while (current == nullptr)
        {
            std::pop_heap(openHeap.begin(), openHeap.end(),
                          [](const auto& a, const auto& b) { return HeapAfter(a, b); });
            const OpenEntry entry = openHeap.back();
            openHeap.pop_back();
            const bool stillOpen = entry.node->searchStamp == searchStamp &&
                                   entry.node->searchList == OpenList &&
                                   entry.f == static_cast<std::int64_t>(entry.node->g) + entry.node->h;
            if (stillOpen)
            {
                current = entry.node;
            }
        }
        --openCount;
        current->searchList = ClosedList;
        closed.push_back(current);
        if (current == target)
        {
            return PathTo(current, first, true);
        }

        for (KivG_Node* neighbour : current->neighbours)
        {
            const bool listed = neighbour->searchStamp == searchStamp;
            if ((listed && neighbour->searchList == ClosedList) || neighbour->blocked)
            {
                continue;
            }
            const bool open = listed && neighbour->searchList == OpenList;
            const std::int32_t tentative =
                SaturatedAdd(current->g, StepCost(current->centre, neighbour->centre));
            if (open && tentative >= neighbour->g)
            {
                continue;
            }
            neighbour->g = tentative;
            neighbour->h = StepCost(neighbour->centre, goal);
            neighbour->parent = current;
            if (!open)
            {
                neighbour->searchStamp = searchStamp;
                neighbour->searchList = OpenList;
                neighbour->searchOrder = nextOrder++;
                ++openCount;
            }
            // A node whose cost dropped is listed again under its first place; the old entry is skipped.
            openHeap.push_back(
                {static_cast<std::int64_t>(neighbour->g) + neighbour->h, neighbour->searchOrder, neighbour});
            std::push_heap(openHeap.begin(), openHeap.end(),
                           [](const auto& a, const auto& b) { return HeapAfter(a, b); });
        }
        if (openCount == 0)
        {
            break;
        }
    }

    // The goal was not reached: go as far as the expanded node that looks closest to it, avoiding crowds.
    ApplyCrowdPenalty(requester);
    const KivG_Node* best = nullptr;
    for (const KivG_Node* node : closed)
    {
        if (best == nullptr || node->h < best->h)
        {
            best = node;
        }
    }
    return PathTo(best, first, false);
}

void NavigationGraph::ApplyCrowdPenalty(const Actor* requester)
{
    const Kiv::SceneProvider* provider = Kiv::ServiceRegistry::Get<Kiv::SceneProvider>();
    if (provider == nullptr || provider->scene == nullptr)
    {
        return;
    }
    const std::vector<Actor*>* enemies = provider->scene->FindTagList("enemy");
    if (enemies == nullptr)
    {
        return;
    }
    for (KivG_Node* node : closed)
    {
        for (const Actor* enemy : *enemies)
        {
            if (enemy != nullptr && enemy != requester &&
                Distance(enemy->transform.GetPosition(), node->centre) < CrowdRadius)
            {
                node->h = SaturatedAdd(node->h, CrowdPenalty);
            }
        }
    }
}

NavigationPath NavigationGraph::PathTo(const KivG_Node* end, const KivG_Node* start, bool found) const
{
    NavigationPath path;
    path.found = found;
    // Every closed node was reached from the start in this search, so its parents lead there; the bound
    // only guards against a broken chain.
    for (const KivG_Node* node = end; node != nullptr && path.points.size() <= closed.size();
         node = node->parent)
    {
        path.points.push_back(node->centre);
        if (node == start)
        {
            break;
        }
    }
    std::reverse(path.points.begin(), path.points.end());
    return path;
}
