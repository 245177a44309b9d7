#pragma once
#include <algorithm>
#include <vector>

#include "engine/world/NavigationGraph.h"

// The path search written as plainly as the graph's own is meant to behave: linear open and closed lists,
// the lowest g + h taken from the open list with ties to the node added first, membership by scanning, and
// the fallback to the closed node with the lowest h (without crowds). Tests compare the graph's search
// with it; the navigation benchmark measures it as the baseline.
inline NavigationPath PlainListFindPath(NavigationGraph& graph, const NavigationGraph::Point& start,
                                        const NavigationGraph::Point& goal)
{
    KivG_Node* first = graph.FindNearestNode(start);
    KivG_Node* target = graph.FindNearestNode(goal);
    if (first == nullptr || target == nullptr)
    {
        return {};
    }
    auto contains = [](const std::vector<KivG_Node*>& list, const KivG_Node* node)
    { return std::find(list.begin(), list.end(), node) != list.end(); };
    auto pathTo = [first](const KivG_Node* node, bool found)
    {
        NavigationPath path;
        path.found = found;
        for (; node != nullptr; node = node->parent)
        {
            path.points.insert(path.points.begin(), node->centre);
            if (node == first)
            {
                break;
            }
        }
        return path;
    };
    first->g = 0;
    first->h = NavigationGraph::StepCost(first->centre, goal);
    first->parent = nullptr;
    std::vector<KivG_Node*> open{first};
    std::vector<KivG_Node*> closed;
    for (std::size_t count = 1; count <= 500; ++count)
    {
        auto best = open.begin();
        for (auto it = open.begin(); it != open.end(); ++it)
        {
            if ((*it)->g + (*it)->h < (*best)->g + (*best)->h)
            {
                best = it;
            }
        }
        KivG_Node* current = *best;
        open.erase(best);
        closed.push_back(current);
        if (current == target)
        {
            return pathTo(current, true);
        }
        for (KivG_Node* neighbour : current->neighbours)
        {
            if (contains(closed, neighbour) || neighbour->blocked)
            {
                continue;
            }
            const std::int32_t tentative =
                current->g + NavigationGraph::StepCost(current->centre, neighbour->centre);
            const bool listed = contains(open, neighbour);
            if (tentative >= neighbour->g && listed)
            {
                continue;
            }
            neighbour->g = tentative;
            neighbour->h = NavigationGraph::StepCost(neighbour->centre, goal);
            neighbour->parent = current;
            if (!listed)
            {
                open.push_back(neighbour);
            }
        }
        if (open.empty())
        {
            break;
        }
    }
    const KivG_Node* best = closed.front();
    for (const KivG_Node* node : closed)
    {
        if (node->h < best->h)
        {
            best = node;
        }
    }
    return pathTo(best, false);
}
