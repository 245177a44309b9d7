#include "engine/world/NavigationGraph.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/ServiceRegistry.h"
#include "engine/core/math/FastMath.h"
#include "engine/world/Actor.h"
#include "engine/world/Scene.h"
#include "engine/world/SceneProvider.h"

namespace
{
using Point = NavigationGraph::Point;

constexpr std::uint8_t OpenList = 1;
constexpr std::uint8_t ClosedList = 2;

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
