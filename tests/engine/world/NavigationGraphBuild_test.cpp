// The navigation graph's build: the same nodes and links as comparing every pair of polygons on normal
// meshes, work that grows with the mesh on hostile ones, and a stop that ends it early.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/assets/ModelImporter.h"
#include "engine/assets/PositionsImportResult.h"
#include "engine/world/NavigationGraph.h"
#include "tests/engine/world/NavMeshFbx.h"
#include "tests/engine/world/PairwiseNeighbours.h"

namespace
{
// Appends a vertex given in the graph's axes (the import turns file (x, y, z) into (-z, y, x)).
std::uint32_t AddVertex(PositionsMeshPart& part, float x, float y, float z)
{
    ImportedVertex vertex;
    vertex.position[0] = z;
    vertex.position[1] = y;
    vertex.position[2] = -x;
    part.vertices.push_back(vertex);
    return static_cast<std::uint32_t>(part.vertices.size() - 1);
}

std::size_t IndexOf(const NavigationGraph& graph, const KivG_Node* node)
{
    const auto it = std::find_if(graph.nodes.begin(), graph.nodes.end(),
                                 [node](const auto& candidate) { return candidate.get() == node; });
    return static_cast<std::size_t>(it - graph.nodes.begin());
}

void ExpectSameGraph(const NavigationGraph& graph, const PairwiseGraph& expected)
{
    ASSERT_EQ(graph.nodes.size(), expected.polygons.size());
    for (std::size_t n = 0; n < graph.nodes.size(); ++n)
    {
        ASSERT_EQ(graph.nodes[n]->vertexIndices, expected.polygons[n]) << "node " << n;
        std::vector<std::size_t> neighbours;
        for (const KivG_Node* neighbour : graph.nodes[n]->neighbours)
        {
            neighbours.push_back(IndexOf(graph, neighbour));
        }
        ASSERT_EQ(neighbours, expected.neighbours[n]) << "node " << n;
    }
}

std::size_t Corners(const PositionsImportResult& meshes)
{
    std::size_t corners = 0;
    for (const PositionsMeshPart& part : meshes.parts)
    {
        for (const auto& polygon : part.polygons)
        {
            corners += polygon.size();
        }
    }
    return corners;
}

std::size_t Vertices(const PositionsImportResult& meshes)
{
    std::size_t vertices = 0;
    for (const PositionsMeshPart& part : meshes.parts)
    {
        vertices += part.vertices.size();
    }
    return vertices;
}

// The work a build may do on a mesh: a few steps per vertex and per polygon corner, and the grid's budget
// of cell tests, whatever the mesh.
std::size_t LinearBound(const PositionsImportResult& meshes)
{
    std::size_t polygons = 0;
    for (const PositionsMeshPart& part : meshes.parts)
    {
        polygons += part.polygons.size();
    }
    return 8 * (Vertices(meshes) + Corners(meshes)) + NavigationGraph::GridTestsAtLeast +
           NavigationGraph::GridTestsPerNode * polygons;
}

// Grids of square cells with holes, split either way, some cells kept whole as quads, with a fan of
// triangles around one corner, fins standing on grid edges (three or four polygons on one edge) and
// triangles that meet a quad on its diagonal only: every way two polygons can share corners.
PositionsImportResult RandomMesh(std::mt19937& random)
{
    PositionsImportResult mesh;
    PositionsMeshPart& part = mesh.parts.emplace_back();
    constexpr std::uint32_t Size = 14;
    constexpr float Cell = 100.0f;
    for (std::uint32_t z = 0; z <= Size; ++z)
    {
        for (std::uint32_t x = 0; x <= Size; ++x)
        {
            AddVertex(part, static_cast<float>(x) * Cell, 0.0f, static_cast<float>(z) * Cell);
        }
    }
    for (std::uint32_t z = 0; z < Size; ++z)
    {
        for (std::uint32_t x = 0; x < Size; ++x)
        {
            const std::uint32_t a = z * (Size + 1) + x;
            const std::uint32_t b = a + 1;
            const std::uint32_t c = a + Size + 1;
            const std::uint32_t d = c + 1;
            const std::uint32_t kind = random() % 10;
            if (kind == 0)
            {
                continue;  // a hole
            }
            if (kind == 1)
            {
                part.polygons.push_back({a, b, d, c});
                // A triangle over the quad's diagonal: two corners in common, but no edge.
                if (random() % 2 == 0)
                {
                    const std::uint32_t top = AddVertex(part, (static_cast<float>(x) + 0.5f) * Cell, 80.0f,
                                                        (static_cast<float>(z) + 0.5f) * Cell);
                    part.polygons.push_back({a, d, top});
                }
                continue;
            }
            if (kind < 6)
            {
                part.polygons.push_back({a, b, c});
                part.polygons.push_back({b, d, c});
            }
            else
            {
                part.polygons.push_back({a, b, d});
                part.polygons.push_back({a, d, c});
            }
            // Fins on the cell's first edge: that edge then has three or four polygons.
            for (std::uint32_t fin = random() % 8 == 0 ? 1 + random() % 2 : 0; fin > 0; --fin)
            {
                const std::uint32_t top =
                    AddVertex(part, (static_cast<float>(x) + 0.5f) * Cell, 60.0f * static_cast<float>(fin),
                              static_cast<float>(z) * Cell);
                part.polygons.push_back({a, b, top});
            }
        }
    }
    // A fan of triangles around a point beside the grid.
    const std::uint32_t centre = AddVertex(part, -500.0f, 0.0f, -500.0f);
    const std::uint32_t spokes = 5 + random() % 20;
    const std::uint32_t first = static_cast<std::uint32_t>(part.vertices.size());
    for (std::uint32_t s = 0; s < spokes; ++s)
    {
        const float angle = 6.2831853f * static_cast<float>(s) / static_cast<float>(spokes);
        AddVertex(part, -500.0f + 200.0f * std::cos(angle), 0.0f, -500.0f + 200.0f * std::sin(angle));
    }
    for (std::uint32_t s = 0; s < spokes; ++s)
    {
        part.polygons.push_back({centre, first + s, first + (s + 1) % spokes});
    }
    // Polygons in a random order: the node order, and the order of every neighbour list, follow it.
    std::shuffle(part.polygons.begin(), part.polygons.end(), random);
    return mesh;
}

TEST(NavigationGraphBuild, NodesAndLinksAreThoseOfComparingEveryPairOfPolygons)
{
    std::mt19937 random(57);
    for (int m = 0; m < 12; ++m)
    {
        SCOPED_TRACE("mesh " + std::to_string(m));
        const PositionsImportResult mesh = RandomMesh(random);
        NavigationGraph graph;
        const NavigationBuildReport report = graph.Build(mesh);
        EXPECT_EQ(report.withoutArea, 0u);
        EXPECT_EQ(report.crowdedEdges, 0u);
        EXPECT_FALSE(report.stopped);
        ExpectSameGraph(graph, PairwiseNeighbours(mesh));
        EXPECT_LE(report.steps, LinearBound(mesh));
    }
}

// The sample action level's navigation mesh, as the level loader imports it.
TEST(NavigationGraphBuild, TheSampleNavigationMeshGivesTheSameGraphAsComparingEveryPair)
{
    ModelImporter::Initialize();
    PositionsImportResult imported;
    ASSERT_TRUE(ModelImporter::ImportPositions(
                    std::filesystem::path(KIV_ASSET_DIR) / "Levels/lv02/lv02_NavMesh.fbx", imported, true)
                    .Succeeded());
    ModelImporter::Shutdown();
    NavigationGraph graph;
    const NavigationBuildReport report = graph.Build(imported);
    EXPECT_EQ(report.withoutArea, 0u);
    EXPECT_EQ(report.crowdedEdges, 0u);
    EXPECT_EQ(report.unplacedNodes, 0u);
    const PairwiseGraph expected = PairwiseNeighbours(imported);
    ASSERT_GT(expected.polygons.size(), 100u);
    ExpectSameGraph(graph, expected);
}

struct HostileMesh
{
    const char* name;
    std::function<PositionsImportResult()> make;
    std::size_t nodes;
    std::size_t withoutArea;
    std::size_t crowdedEdges;
    std::size_t unplacedNodes;
};

constexpr std::uint32_t HostileCount = 20000;

PositionsImportResult QuadsOnALine()
{
    // Four corners on one line, used by every quad: no area, and every quad shares every corner.
    PositionsImportResult mesh;
    PositionsMeshPart& part = mesh.parts.emplace_back();
    for (int i = 0; i < 4; ++i)
    {
        AddVertex(part, 100.0f * static_cast<float>(i), 0.0f, 0.0f);
    }
    part.polygons.assign(HostileCount, {0, 1, 2, 3});
    return mesh;
}

PositionsImportResult TrianglesOnOneEdge()
{
    // Triangles with area, all standing on one edge: each pair of them shares it.
    PositionsImportResult mesh;
    PositionsMeshPart& part = mesh.parts.emplace_back();
    const std::uint32_t a = AddVertex(part, 0.0f, 0.0f, 0.0f);
    const std::uint32_t b = AddVertex(part, 100.0f, 0.0f, 0.0f);
    for (std::uint32_t i = 0; i < HostileCount; ++i)
    {
        const float angle = 3.1415926f * static_cast<float>(i) / HostileCount;
        part.polygons.push_back(
            {a, b, AddVertex(part, 50.0f, 100.0f * std::sin(angle), 100.0f * std::cos(angle))});
    }
    return mesh;
}

PositionsImportResult Fan()
{
    // A round floor of thin triangles around its centre: every triangle shares the centre with all the
    // others, and an edge with two of them.
    PositionsImportResult mesh;
    PositionsMeshPart& part = mesh.parts.emplace_back();
    const std::uint32_t centre = AddVertex(part, 250.0f, 0.0f, 250.0f);
    for (std::uint32_t i = 0; i < HostileCount; ++i)
    {
        const float angle = 6.2831853f * static_cast<float>(i) / HostileCount;
        AddVertex(part, 250.0f + 200.0f * std::cos(angle), 0.0f, 250.0f + 200.0f * std::sin(angle));
    }
    for (std::uint32_t i = 0; i < HostileCount; ++i)
    {
        part.polygons.push_back({centre, 1 + i, 1 + (i + 1) % HostileCount});
    }
    return mesh;
}

PositionsImportResult HugeTriangles()
{
    // A strip of triangles each as wide as the grid's largest extent: each covers every cell.
    PositionsImportResult mesh;
    PositionsMeshPart& part = mesh.parts.emplace_back();
    constexpr float Far = 512.0f * 1024.0f;
    for (std::uint32_t i = 0; i <= HostileCount / 2; ++i)
    {
        const float z = static_cast<float>(i);  // 1 cm apart: every triangle spans nearly all rows
        AddVertex(part, 0.0f, 0.0f, z);
        AddVertex(part, Far, 0.0f, Far - z);
    }
    for (std::uint32_t i = 0; i < HostileCount / 2; ++i)
    {
        part.polygons.push_back({2 * i, 2 * i + 1, 2 * i + 2});
        part.polygons.push_back({2 * i + 1, 2 * i + 3, 2 * i + 2});
    }
    return mesh;
}

// Meshes whose pairs of polygons sharing corners, or whose footprints over the grid, grow with the square
// of the mesh: the build's work still grows with the mesh (counted in steps, so that a slow machine does not
// matter), what cannot be walked on is counted and left out, and a floor that can be walked on is kept.
TEST(NavigationGraphBuild, HostileMeshesTakeWorkThatGrowsWithTheMesh)
{
    const std::size_t max = std::numeric_limits<std::size_t>::max();
    const HostileMesh cases[] = {
        {"quads on one line", QuadsOnALine, 0, HostileCount, 0, 0},
        {"triangles on one edge", TrianglesOnOneEdge, 0, 0, 1, 0},
        {"fan around one corner", Fan, HostileCount, 0, 0, 0},
        // The grid takes the first triangles, as many as its budget of cell tests allows.
        {"triangles covering the grid", HugeTriangles, HostileCount, 0, 0, max},
    };
    for (const HostileMesh& c : cases)
    {
        SCOPED_TRACE(c.name);
        const PositionsImportResult mesh = c.make();
        NavigationGraph graph;
        const NavigationBuildReport report = graph.Build(mesh);
        EXPECT_FALSE(report.stopped);
        EXPECT_EQ(graph.nodes.size(), c.nodes);
        EXPECT_EQ(report.withoutArea, c.withoutArea);
        EXPECT_EQ(report.crowdedEdges, c.crowdedEdges);
        if (c.unplacedNodes == max)
        {
            EXPECT_GE(report.unplacedNodes, HostileCount - 2);
        }
        else
        {
            EXPECT_EQ(report.unplacedNodes, c.unplacedNodes);
        }
        EXPECT_LE(report.steps, LinearBound(mesh));
        for (const auto& node : graph.nodes)
        {
            ASSERT_GE(node->neighbours.size(), 1u);
            ASSERT_LE(node->neighbours.size(), 2u) << "a strip or a ring";
        }
    }
}

// The hostile file as the level loader reads it: 20,000 quads with every corner at one point, which welding
// joins into one vertex that every polygon uses.
TEST(NavigationGraphBuild, QuadsWeldedIntoOnePointAreLeftOutInLinearWork)
{
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("kiv_nav_quads_" + std::to_string(::getpid()) + ".fbx");
    WriteQuadsAtOnePoint(file, HostileCount);
    ModelImporter::Initialize();
    PositionsImportResult imported;
    const bool read = ModelImporter::ImportPositions(file, imported, true).Succeeded();
    ModelImporter::Shutdown();
    std::filesystem::remove(file);
    ASSERT_TRUE(read);
    ASSERT_EQ(imported.parts.size(), 1u);
    EXPECT_EQ(imported.parts[0].vertices.size(), 1u);
    EXPECT_EQ(imported.parts[0].polygons.size(), 2 * HostileCount);

    NavigationGraph graph;
    const NavigationBuildReport report = graph.Build(imported);
    EXPECT_EQ(report.polygons, 2 * HostileCount);
    EXPECT_EQ(report.withoutArea, 2 * HostileCount);
    EXPECT_TRUE(graph.nodes.empty());
    EXPECT_LE(report.steps, LinearBound(imported));
}

// A stop asked for before or during a build ends it within a few steps wherever the work lies (vertices,
// polygons, pairs of corners, links, the grid) and leaves the graph empty.
TEST(NavigationGraphBuild, AStopEndsTheBuildEarlyAndLeavesTheGraphEmpty)
{
    const auto fewVerticesManyPolygons = []
    {
        // Polygons that cannot be nodes (an index beyond the vertices) cost a step each.
        PositionsImportResult mesh;
        PositionsMeshPart& part = mesh.parts.emplace_back();
        for (int i = 0; i < 4; ++i)
        {
            AddVertex(part, 100.0f * static_cast<float>(i % 2), 0.0f, 100.0f * static_cast<float>(i / 2));
        }
        part.polygons.assign(20000, {0, 1, 7});
        part.polygons.push_back({0, 1, 2});
        part.polygons.push_back({1, 3, 2});
        return mesh;
    };
    const auto oneWidePolygon = []
    {
        // 400 corners: about 80,000 pairs of corners from a handful of vertices and polygons.
        PositionsImportResult mesh;
        PositionsMeshPart& part = mesh.parts.emplace_back();
        std::vector<std::uint32_t> polygon;
        for (int i = 0; i < 400; ++i)
        {
            const float angle = 6.2831853f * static_cast<float>(i) / 400.0f;
            polygon.push_back(AddVertex(part, 100.0f * std::cos(angle), 0.0f, 100.0f * std::sin(angle)));
        }
        part.polygons.push_back(polygon);
        part.polygons.push_back({polygon[0], polygon[1], AddVertex(part, 200.0f, 0.0f, 0.0f)});
        return mesh;
    };
    const auto booksOfEight = []
    {
        // 20 edges with eight triangles on each (as many as link): 56 links from every 24 pairs of corners.
        PositionsImportResult mesh;
        PositionsMeshPart& part = mesh.parts.emplace_back();
        for (int book = 0; book < 20; ++book)
        {
            const float x = 300.0f * static_cast<float>(book);
            const std::uint32_t a = AddVertex(part, x, 0.0f, 0.0f);
            const std::uint32_t b = AddVertex(part, x + 100.0f, 0.0f, 0.0f);
            for (int page = 0; page < 8; ++page)
            {
                const float angle = 0.4f * static_cast<float>(page);
                part.polygons.push_back(
                    {a, b, AddVertex(part, x + 50.0f, 100.0f * std::sin(angle), 100.0f * std::cos(angle))});
            }
        }
        return mesh;
    };
    const auto twoHugeTriangles = []
    {
        // Few of everything but cell tests.
        PositionsImportResult mesh;
        PositionsMeshPart& part = mesh.parts.emplace_back();
        constexpr float Far = 512.0f * 1024.0f;
        AddVertex(part, 0.0f, 0.0f, 0.0f);
        AddVertex(part, Far, 0.0f, 0.0f);
        AddVertex(part, 0.0f, 0.0f, Far);
        AddVertex(part, Far, 0.0f, Far);
        part.polygons = {{0, 1, 2}, {1, 3, 2}};
        return mesh;
    };
    const std::pair<const char*, std::function<PositionsImportResult()>> cases[] = {
        {"vertices", Fan},
        {"polygons", fewVerticesManyPolygons},
        {"pairs of corners", oneWidePolygon},
        {"links", booksOfEight},
        {"grid", twoHugeTriangles},
    };
    for (const auto& [name, make] : cases)
    {
        SCOPED_TRACE(name);
        const PositionsImportResult mesh = make();
        NavigationGraph whole;
        const NavigationBuildReport full = whole.Build(mesh);
        ASSERT_FALSE(full.stopped);
        ASSERT_FALSE(whole.nodes.empty());

        const bool stop = true;
        NavigationGraph graph;
        const NavigationBuildReport stopped = graph.Build(mesh, &stop);
        EXPECT_TRUE(stopped.stopped);
        EXPECT_LT(stopped.steps * 2, full.steps);
        EXPECT_TRUE(graph.nodes.empty());
        EXPECT_TRUE(graph.vertices.empty());
        EXPECT_TRUE(graph.cells.empty());

        // A graph built before is emptied by a build that is stopped.
        const NavigationBuildReport again = whole.Build(mesh, &stop);
        EXPECT_TRUE(again.stopped);
        EXPECT_TRUE(whole.nodes.empty());
    }
}
}  // namespace
