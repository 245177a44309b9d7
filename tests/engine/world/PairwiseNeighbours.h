#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/assets/PositionsImportResult.h"
#include "engine/world/NavigationGraph.h"

// The navigation graph's nodes and links worked out as plainly as the rule can be written: every ordered
// pair of polygons (A, B) compared, A appended to B's neighbours when at least two (corner of A, corner of
// B) pairs are equal, and the polygons left without a neighbour dropped. It takes time in the square of the
// polygons: tests compare the graph's build with it on meshes of moderate size.
struct PairwiseGraph
{
    std::vector<std::vector<std::int32_t>> polygons;  // the kept polygons' corners, as the graph numbers them
    std::vector<std::vector<std::size_t>> neighbours;  // indices into the kept polygons
};

inline PairwiseGraph PairwiseNeighbours(const PositionsImportResult& meshes)
{
    std::vector<std::vector<std::int32_t>> polygons;
    std::size_t offset = 0;
    for (const PositionsMeshPart& mesh : meshes.parts)
    {
        for (const std::vector<std::uint32_t>& polygon : mesh.polygons)
        {
            bool valid = polygon.size() >= 3;
            std::vector<std::int32_t> corners;
            for (const std::uint32_t index : polygon)
            {
                valid = valid && index < mesh.vertices.size();
                corners.push_back(static_cast<std::int32_t>(offset + index));
            }
            if (valid)
            {
                polygons.push_back(std::move(corners));
            }
        }
        offset += mesh.vertices.size();
    }
    std::vector<std::vector<std::size_t>> links(polygons.size());
    for (std::size_t a = 0; a < polygons.size(); ++a)
    {
        for (std::size_t b = 0; b < polygons.size(); ++b)
        {
            if (a == b)
            {
                continue;
            }
            int equal = 0;
            for (const std::int32_t i : polygons[a])
            {
                for (const std::int32_t j : polygons[b])
                {
                    equal += i == j ? 1 : 0;
                }
            }
            if (equal >= 2)
            {
                links[b].push_back(a);
            }
        }
    }
    PairwiseGraph graph;
    std::vector<std::size_t> kept(polygons.size(), 0);
    for (std::size_t p = 0; p < polygons.size(); ++p)
    {
        kept[p] = graph.polygons.size();
        if (!links[p].empty())
        {
            graph.polygons.push_back(polygons[p]);
        }
    }
    for (std::size_t p = 0; p < polygons.size(); ++p)
    {
        if (links[p].empty())
        {
            continue;
        }
        std::vector<std::size_t>& neighbours = graph.neighbours.emplace_back();
        for (const std::size_t partner : links[p])
        {
            neighbours.push_back(kept[partner]);
        }
    }
    return graph;
}
