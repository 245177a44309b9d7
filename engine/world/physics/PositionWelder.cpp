/*
 * Merges nearly coincident vertices with a hash grid and rewrites triangle lists to match.
 * WeldPositions runs first and yields the kept vertices and a remap table; WeldTriangles then
 * needs that table, together with the indices of the same input vertices. Its output indexes the
 * kept vertices, not the input ones.
 */
#include "engine/world/physics/PositionWelder.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace Kiv
{
namespace
{
struct Cell
{
    std::int64_t x;
    std::int64_t y;
    std::int64_t z;
    bool operator==(const Cell&) const = default;
};

struct CellHash
{
    std::size_t operator()(const Cell& c) const
    {
        // Unsigned arithmetic: far cells wrap instead of overflowing.
        return static_cast<std::size_t>(static_cast<std::uint64_t>(c.x) * 73856093u ^
                                        static_cast<std::uint64_t>(c.y) * 19349663u ^
                                        static_cast<std::uint64_t>(c.z) * 83492791u);
    }
};

// Cell indices stay well inside the 64-bit range, so that a neighbour's index never overflows: a coordinate
// beyond it (or one that is not a number) shares the outermost cell, where the distance test still decides.
constexpr double CellLimit = 4.0e18;

std::int64_t CellIndex(float coordinate, float size)
{
    // Floor, not truncation, keeps cells equally wide across zero: with size 1, -0.5 falls in cell
    // -1 and 0.5 in cell 0.
    const double cell = std::floor(static_cast<double>(coordinate) / static_cast<double>(size));
    // Written as a negation so that a NaN, which fails every comparison, also lands in the lowest
    // cell and never reaches the integer cast.
    if (!(cell > -CellLimit))
    {
        return static_cast<std::int64_t>(-CellLimit);
    }
    return static_cast<std::int64_t>(std::min(cell, CellLimit));
}

Cell CellOf(const CommonUtilities::Vector3<float>& p, float size)
{
    return {CellIndex(p.x, size), CellIndex(p.y, size), CellIndex(p.z, size)};
}
}  // namespace

WeldedPositions WeldPositions(std::span<const CommonUtilities::Vector3<float>> positions, float tolerance)
{
    WeldedPositions welded;
    welded.remap.reserve(positions.size());
    // A zero, negative or NaN tolerance turns welding off: vertices are copied and each maps to
    // itself, duplicates included.
    if (!(tolerance > 0.0f))
    {
        welded.positions.assign(positions.begin(), positions.end());
        for (std::uint32_t i = 0; i < positions.size(); ++i)
        {
            welded.remap.push_back(i);
        }
        return welded;
    }
    // Kept vertices by grid cell of the tolerance's size: a match lies in the cell or a neighbour.
    std::unordered_multimap<Cell, std::uint32_t, CellHash> grid;
    grid.reserve(positions.size());
    const float squared = tolerance * tolerance;
    for (const CommonUtilities::Vector3<float>& p : positions)
    {
        const Cell cell = CellOf(p, tolerance);
        // The count of kept vertices stands for "no match yet", which also ends the three loops
        // once a match is found. It is the index p will get if it is kept.
        std::uint32_t match = static_cast<std::uint32_t>(welded.positions.size());
        for (std::int64_t dx = -1; dx <= 1 && match == welded.positions.size(); ++dx)
        {
            for (std::int64_t dy = -1; dy <= 1 && match == welded.positions.size(); ++dy)
            {
                for (std::int64_t dz = -1; dz <= 1 && match == welded.positions.size(); ++dz)
                {
                    const auto [first, last] = grid.equal_range({cell.x + dx, cell.y + dy, cell.z + dz});
                    for (auto it = first; it != last; ++it)
                    {
                        // Only kept vertices are compared, so merging doesn't chain. With
                        // tolerance 1 and x = 0, 0.8, 1.6, the second joins the first, but the
                        // third is 1.6 from it and is kept, giving remap 0, 0, 1. A distance of
                        // exactly the tolerance doesn't merge, and the first match in scan order
                        // wins, not the nearest.
                        if ((welded.positions[it->second] - p).LengthSqr() < squared)
                        {
                            match = it->second;
                            break;
                        }
                    }
                }
            }
        }
        if (match == welded.positions.size())
        {
            // The index is stored before the push, while it still equals the size of the list.
            grid.emplace(cell, match);
            welded.positions.push_back(p);
        }
        welded.remap.push_back(match);
    }
    return welded;
}

std::vector<std::uint32_t> WeldTriangles(std::span<const std::uint32_t> indices,
                                         const std::vector<std::uint32_t>& remap)
{
    std::vector<std::uint32_t> triangles;
    triangles.reserve(indices.size());
    // Adding to i rather than subtracting from the size keeps an empty list from wrapping around;
    // one or two leftover indices are ignored.
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3)
    {
        const std::uint32_t a = remap[indices[i]];
        const std::uint32_t b = remap[indices[i + 1]];
        const std::uint32_t c = remap[indices[i + 2]];
        // With remap 0, 0, 1 the triangle 0, 1, 2 becomes 0, 0, 1 and is dropped. Later triangles
        // then move up, so positions in the result needn't match those in the input; corner order
        // is kept.
        if (a != b && b != c && a != c)
        {
            triangles.insert(triangles.end(), {a, b, c});
        }
    }
    return triangles;
}
}  // namespace Kiv
