// Path searches across a navigation mesh of 10,000 triangles, against the same search done the plain way
// (linear open and closed lists, membership by scanning).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "engine/assets/PositionsImportResult.h"
#include "engine/world/NavigationGraph.h"
#include "tests/engine/world/PlainListFindPath.h"

namespace
{
using Point = CommonUtilities::Vector3<float>;

constexpr int Columns = 100;
constexpr int Rows = 50;  // 100 x 50 squares, two triangles each
constexpr float Spacing = 100.0f;

// A regular mesh of 10,000 triangles; the fixture blocks a wall every 20 columns, each with one gap, so that
// searches have to go around them.
PositionsImportResult TenThousandTriangles()
{
    PositionsImportResult result;
    PositionsMeshPart& part = result.parts.emplace_back();
    for (int z = 0; z <= Rows; ++z)
    {
        for (int x = 0; x <= Columns; ++x)
        {
            ImportedVertex vertex;
            vertex.position[0] = static_cast<float>(z) * Spacing;   // file x is the graph's z
            vertex.position[2] = -static_cast<float>(x) * Spacing;  // file z is minus the graph's x
            part.vertices.push_back(vertex);
        }
    }
    for (std::uint32_t z = 0; z < Rows; ++z)
    {
        for (std::uint32_t x = 0; x < Columns; ++x)
        {
            const std::uint32_t a = z * (Columns + 1) + x;
            const std::uint32_t c = a + Columns + 1;
            part.polygons.push_back({a, a + 1, c});
            part.polygons.push_back({a + 1, c + 1, c});
        }
    }
    return result;
}

struct Fixture
{
    NavigationGraph graph;
    std::vector<std::pair<Point, Point>> requests;

    explicit Fixture(bool walls)
    {
        graph.Build(TenThousandTriangles());
        for (const auto& node : graph.nodes)
        {
            const int column = static_cast<int>(node->centre.x / Spacing);
            const int row = static_cast<int>(node->centre.z / Spacing);
            node->blocked = walls && column % 20 == 10 && row != (column / 20) * 9 % Rows;
        }
        std::mt19937 random(11);
        std::uniform_real_distribution<float> x(0.0f, Columns * Spacing);
        std::uniform_real_distribution<float> z(0.0f, Rows * Spacing);
        for (int i = 0; i < 256; ++i)
        {
            // Requests as enemies make them: a walk of up to 30 m from where the enemy stands.
            const Point from{x(random), 0.0f, z(random)};
            const Point offset{std::uniform_real_distribution<float>(-3000.0f, 3000.0f)(random), 0.0f,
                               std::uniform_real_distribution<float>(-3000.0f, 3000.0f)(random)};
            const Point to{std::clamp(from.x + offset.x, 0.0f, Columns * Spacing), 0.0f,
                           std::clamp(from.z + offset.z, 0.0f, Rows * Spacing)};
            requests.emplace_back(from, to);
        }
    }
};

// Argument 0: the open mesh; 1: with the walls.
Fixture& SharedFixture(const benchmark::State& state)
{
    static Fixture open(false);
    static Fixture walled(true);
    return state.range(0) == 0 ? open : walled;
}

void BM_NavigationGraphFindPath(benchmark::State& state)
{
    Fixture& fixture = SharedFixture(state);
    std::size_t next = 0;
    std::size_t found = 0;
    std::size_t searches = 0;
    for (auto _ : state)
    {
        const auto& [from, to] = fixture.requests[next++ % fixture.requests.size()];
        const NavigationPath path = fixture.graph.FindPath(from, to, nullptr);
        found += path.found ? 1 : 0;
        ++searches;
        benchmark::DoNotOptimize(path.points.data());
    }
    state.counters["triangles"] = static_cast<double>(Columns * Rows * 2);
    state.counters["found"] =
        static_cast<double>(found) / static_cast<double>(std::max<std::size_t>(searches, 1));
}
BENCHMARK(BM_NavigationGraphFindPath)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_PlainListFindPath(benchmark::State& state)
{
    Fixture& fixture = SharedFixture(state);
    std::size_t next = 0;
    for (auto _ : state)
    {
        const auto& [from, to] = fixture.requests[next++ % fixture.requests.size()];
        const NavigationPath path = PlainListFindPath(fixture.graph, from, to);
        benchmark::DoNotOptimize(path.points.data());
    }
}
BENCHMARK(BM_PlainListFindPath)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_NavigationGraphBuild(benchmark::State& state)
{
    const PositionsImportResult mesh = TenThousandTriangles();
    for (auto _ : state)
    {
        NavigationGraph graph;
        graph.Build(mesh);
        benchmark::DoNotOptimize(graph.nodes.data());
    }
}
BENCHMARK(BM_NavigationGraphBuild)->Unit(benchmark::kMillisecond);
}  // namespace
