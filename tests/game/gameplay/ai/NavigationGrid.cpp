/*
 * Lays out a grid of shared corner points, joins them into two triangles for each open cell, and
 * hands the finished mesh to the graph in a single Build call.
 */
#include "tests/game/gameplay/ai/NavigationGrid.h"

#include <cmath>
#include <cstdint>

#include "engine/assets/PositionsImportResult.h"
#include "engine/world/NavigationGraph.h"

void BuildNavigationGrid(NavigationGraph& graph, float minX, float maxX, float minZ, float maxZ, float cell,
                         const std::vector<std::array<float, 4>>& holes)
{
    // The graph turns mesh points (x, y, z) into level points (-z, y, x): a level point (X, Y, Z) is written
    // as (Z, Y, -X).
    PositionsImportResult meshes;
    PositionsMeshPart& part = meshes.parts.emplace_back();
    // Rounding absorbs float error in the division. The cell size is never stretched, so a width
    // of 250 with cells of 100 gives 3 columns and reaches 50 past maxX.
    const int columns = static_cast<int>(std::lround((maxX - minX) / cell));
    const int rows = static_cast<int>(std::lround((maxZ - minZ) / cell));
    // Matches the order of the loops below, column by column with rows + 1 points each: with 2
    // rows, vertex(1, 0) is 3.
    auto vertex = [&](int i, int j) { return static_cast<std::uint32_t>(i * (rows + 1) + j); };
    for (int i = 0; i <= columns; ++i)
    {
        for (int j = 0; j <= rows; ++j)
        {
            ImportedVertex v{};
            v.position[0] = minZ + cell * static_cast<float>(j);
            v.position[2] = -(minX + cell * static_cast<float>(i));
            part.vertices.push_back(v);
        }
    }
    for (int i = 0; i < columns; ++i)
    {
        for (int j = 0; j < rows; ++j)
        {
            const float cx = minX + cell * (static_cast<float>(i) + 0.5f);
            const float cz = minZ + cell * (static_cast<float>(j) + 0.5f);
            bool blocked = false;
            for (const auto& hole : holes)
            {
                // The comparisons are strict, so a cell whose centre lies exactly on a hole's edge
                // stays.
                blocked = blocked || (cx > hole[0] && cz > hole[1] && cx < hole[2] && cz < hole[3]);
            }
            if (blocked)
            {
                continue;
            }
            // Both triangles wind the same way and share the diagonal from (i + 1, j) to (i, j +
            // 1).
            part.polygons.push_back({vertex(i, j), vertex(i + 1, j), vertex(i, j + 1)});
            part.polygons.push_back({vertex(i + 1, j), vertex(i + 1, j + 1), vertex(i, j + 1)});
        }
    }
    graph.Build(meshes);
}
