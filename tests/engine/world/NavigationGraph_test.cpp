#include "engine/world/NavigationGraph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>

#include "engine/assets/PositionsImportResult.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/core/math/FastMath.h"
#include "engine/world/Actor.h"
#include "engine/world/Scene.h"
#include "engine/world/SceneProvider.h"
#include "engine/world/TriangleBoxOverlap.h"
#include "tests/engine/world/PlainListFindPath.h"

namespace
{
using Point = CommonUtilities::Vector3<float>;

// Builds imported navigation meshes from points given in the graph's axes (the import turns file
// positions (x, y, z) into (-z, y, x), so file x = graph z and file z = -graph x).
struct MeshBuilder
{
    PositionsImportResult result;

    MeshBuilder& Part()
    {
        result.parts.emplace_back();
        return *this;
    }

    std::uint32_t Vertex(float x, float z, float y = 0.0f)
    {
        PositionsMeshPart& part = result.parts.back();
        ImportedVertex vertex;
        vertex.position[0] = z;
        vertex.position[1] = y;
        vertex.position[2] = -x;
        part.vertices.push_back(vertex);
        return static_cast<std::uint32_t>(part.vertices.size() - 1);
    }

    MeshBuilder& Polygon(std::vector<std::uint32_t> indices)
    {
        result.parts.back().polygons.push_back(std::move(indices));
        return *this;
    }

    // A row of unit-width quads (two triangles each) along x, starting at x0, each quad `size` wide.
    MeshBuilder& Strip(int quads, float size, float x0 = 0.0f, float z0 = 0.0f)
    {
        Part();
        for (int i = 0; i <= quads; ++i)
        {
            Vertex(x0 + size * static_cast<float>(i), z0);
            Vertex(x0 + size * static_cast<float>(i), z0 + size);
        }
        for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(quads); ++i)
        {
            const std::uint32_t a = 2 * i;
            Polygon({a, a + 1, a + 2});
            Polygon({a + 1, a + 3, a + 2});
        }
        return *this;
    }
};

std::vector<std::size_t> NeighbourIndices(const NavigationGraph& graph, std::size_t node)
{
    std::vector<std::size_t> found;
    for (const KivG_Node* neighbour : graph.nodes[node]->neighbours)
    {
        const auto it = std::find_if(graph.nodes.begin(), graph.nodes.end(),
                                     [neighbour](const auto& n) { return n.get() == neighbour; });
        found.push_back(static_cast<std::size_t>(it - graph.nodes.begin()));
    }
    return found;
}

class NavigationGraphTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Kiv::ServiceRegistry::Clear();
        Kiv::ServiceRegistry::Register(std::make_unique<Kiv::SceneProvider>());
        Kiv::ServiceRegistry::Get<Kiv::SceneProvider>()->scene = &scene;
    }
    void TearDown() override { Kiv::ServiceRegistry::Clear(); }

    Actor* AddEnemy(float x, float z)
    {
        auto* actor = new Actor();
        scene.AddActor(actor);
        actor->SetTags({"enemy"});
        actor->transform.SetPosition({x, 0.0f, z});
        return actor;
    }

    Scene scene;
    NavigationGraph graph;
};

TEST_F(NavigationGraphTest, BuildTurnsVerticesWeldsEdgesAndPrunesLoners)
{
    MeshBuilder mesh;
    mesh.Part();
    // Two triangles sharing the edge (1, 2); a third touching them only at vertex 2; a fourth alone.
    const auto a = mesh.Vertex(0, 0);
    const auto b = mesh.Vertex(100, 0);
    const auto c = mesh.Vertex(0, 100);
    const auto d = mesh.Vertex(100, 100);
    const auto e = mesh.Vertex(-100, 200);
    const auto f = mesh.Vertex(-200, 200);
    mesh.Polygon({a, b, c}).Polygon({b, d, c}).Polygon({c, e, f});
    // A second mesh part repeating the first triangle's positions: its indices are its own, so it welds
    // to nothing and is pruned.
    mesh.Part();
    mesh.Vertex(0, 0);
    mesh.Vertex(100, 0);
    mesh.Vertex(0, 100);
    mesh.Polygon({0, 1, 2});
    // Polygons that cannot be nodes are left out: too few indices, an index beyond the part's vertices.
    mesh.Polygon({0, 1}).Polygon({0, 1, 7});

    graph.Build(mesh.result);

    ASSERT_EQ(graph.vertices.size(), 9u);
    // File position (x, y, z) becomes (-z, y, x).
    EXPECT_EQ(graph.vertices[1], (Point{100.0f, 0.0f, 0.0f}));
    EXPECT_EQ(graph.vertices[4], (Point{-100.0f, 0.0f, 200.0f}));

    ASSERT_EQ(graph.nodes.size(), 2u);
    EXPECT_EQ(graph.nodes[0]->vertexIndices, (std::vector<std::int32_t>{0, 1, 2}));
    EXPECT_EQ(graph.nodes[1]->vertexIndices, (std::vector<std::int32_t>{1, 3, 2}));
    EXPECT_EQ(NeighbourIndices(graph, 0), (std::vector<std::size_t>{1}));
    EXPECT_EQ(NeighbourIndices(graph, 1), (std::vector<std::size_t>{0}));
    EXPECT_FLOAT_EQ(graph.nodes[1]->centre.x, 200.0f / 3.0f);
    EXPECT_FLOAT_EQ(graph.nodes[1]->centre.z, 200.0f / 3.0f);
    EXPECT_FALSE(graph.nodes[0]->blocked);
}

TEST_F(NavigationGraphTest, NeighboursAreListedOncePerPartnerInNodeOrder)
{
    // A fan of four triangles around the centre vertex: each shares an edge with the next one.
    MeshBuilder mesh;
    mesh.Part();
    const auto centre = mesh.Vertex(0, 0);
    std::vector<std::uint32_t> rim;
    for (const auto& [x, z] : std::vector<std::pair<float, float>>{{100, 0}, {0, 100}, {-100, 0}, {0, -100}})
    {
        rim.push_back(mesh.Vertex(x, z));
    }
    for (std::size_t i = 0; i < 4; ++i)
    {
        mesh.Polygon({centre, rim[i], rim[(i + 1) % 4]});
    }
    graph.Build(mesh.result);
    ASSERT_EQ(graph.nodes.size(), 4u);
    EXPECT_EQ(NeighbourIndices(graph, 0), (std::vector<std::size_t>{1, 3}));
    EXPECT_EQ(NeighbourIndices(graph, 1), (std::vector<std::size_t>{0, 2}));
    EXPECT_EQ(NeighbourIndices(graph, 2), (std::vector<std::size_t>{1, 3}));
    EXPECT_EQ(NeighbourIndices(graph, 3), (std::vector<std::size_t>{0, 2}));
}

TEST_F(NavigationGraphTest, StepCostTruncatesEachDifferenceAndIgnoresHeight)
{
    struct Case
    {
        Point from;
        Point to;
        std::int32_t cost;
    };
    const Case cases[] = {
        {{0, 0, 0}, {3.9f, 0, 2.5f}, 38},  // 10 x 3 + 4 x 2
        {{0, 0, 0}, {0, 500, 7}, 70},      // straight, height ignored
        {{5, 0, 5}, {-5, 0, -5}, 140},     // diagonal
        {{0, 0, 0}, {0.9f, 0, 0.9f}, 0},   // below one unit on both axes
        {{10, 0, 0}, {0, 0, 4}, 116},      // 10 x 10 + 4 x 4
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(NavigationGraph::StepCost(c.from, c.to), c.cost) << c.to.x << " " << c.to.z;
    }
}

TEST_F(NavigationGraphTest, NearestNodeAndRadiusQueries)
{
    EXPECT_EQ(graph.FindNearestNode({0, 0, 0}), nullptr);
    EXPECT_TRUE(graph.GetNodesInRadius({0, 0, 0}, 1.0e6f).empty());

    MeshBuilder mesh;
    graph.Build(mesh.Strip(2, 300.0f).result);
    ASSERT_EQ(graph.nodes.size(), 4u);
    EXPECT_EQ(graph.FindNearestNode({590, 0, 250}), graph.nodes[3].get());
    // Equally near two centres: the earlier node wins.
    const Point between = (graph.nodes[0]->centre + graph.nodes[1]->centre) / 2.0f;
    EXPECT_EQ(graph.FindNearestNode(between), graph.nodes[0].get());

    // Strictly inside: a node whose centre lies exactly at the radius (as the graph measures) is left out.
    const Point origin{0, 0, 0};
    const float atRadius = CommonUtilities::FastSqrt((graph.nodes[1]->centre - origin).LengthSqr());
    const auto inside = graph.GetNodesInRadius(origin, atRadius);
    ASSERT_EQ(inside.size(), 1u);
    EXPECT_EQ(inside[0], graph.nodes[0]);
    EXPECT_EQ(graph.GetNodesInRadius(origin, atRadius * 1.001f).size(), 2u);
}

TEST_F(NavigationGraphTest, PathRunsFromStartNodeToGoalNodeOverCentres)
{
    MeshBuilder mesh;
    graph.Build(mesh.Strip(4, 100.0f).result);
    ASSERT_EQ(graph.nodes.size(), 8u);

    const NavigationPath path = graph.FindPath({10, 0, 10}, {390, 0, 90}, nullptr);
    EXPECT_TRUE(path.found);
    ASSERT_EQ(path.points.size(), 8u);
    for (std::size_t i = 0; i < path.points.size(); ++i)
    {
        EXPECT_EQ(path.points[i], graph.nodes[i]->centre) << i;
    }
    // g counts the steps between centres from the start node.
    const KivG_Node& goal = *graph.nodes[7];
    std::int32_t expected = 0;
    for (std::size_t i = 1; i < 8; ++i)
    {
        expected += NavigationGraph::StepCost(graph.nodes[i - 1]->centre, graph.nodes[i]->centre);
    }
    EXPECT_EQ(goal.g, expected);
    EXPECT_EQ(goal.h, NavigationGraph::StepCost(goal.centre, {390, 0, 90}));

    // Start and goal nearest to one node: that node alone.
    const NavigationPath single = graph.FindPath({10, 0, 10}, {20, 0, 20}, nullptr);
    EXPECT_TRUE(single.found);
    EXPECT_EQ(single.points, (std::vector<Point>{graph.nodes[0]->centre}));

    // A blocked node is never entered: the goal beyond it cannot be reached.
    graph.nodes[4]->blocked = true;
    EXPECT_FALSE(graph.FindPath({10, 0, 10}, {390, 0, 90}, nullptr).found);
}

TEST_F(NavigationGraphTest, EmptyOrFullyPrunedGraphGivesNoPath)
{
    const NavigationPath empty = graph.FindPath({0, 0, 0}, {100, 0, 0}, nullptr);
    EXPECT_FALSE(empty.found);
    EXPECT_TRUE(empty.points.empty());

    MeshBuilder mesh;
    mesh.Part();
    mesh.Polygon({mesh.Vertex(0, 0), mesh.Vertex(100, 0), mesh.Vertex(0, 100)});
    graph.Build(mesh.result);
    EXPECT_TRUE(graph.nodes.empty());
    EXPECT_EQ(graph.FindNearestNode({0, 0, 0}), nullptr);
    EXPECT_FALSE(graph.FindPath({0, 0, 0}, {100, 0, 0}, nullptr).found);
}

TEST_F(NavigationGraphTest, SearchMatchesThePlainListSearchOnRandomMeshes)
{
    // Regular grids with holes and blocked nodes: whole-unit centres make equal costs common, so the tie
    // rule (the node added first wins) decides many of these paths; far goals hit the expansion limit.
    std::mt19937 random(1234);
    std::size_t found = 0;
    std::size_t notFound = 0;
    for (int mesh = 0; mesh < 8; ++mesh)
    {
        MeshBuilder builder;
        builder.Part();
        const int size = 24;
        for (int z = 0; z <= size; ++z)
        {
            for (int x = 0; x <= size; ++x)
            {
                builder.Vertex(static_cast<float>(x * 120), static_cast<float>(z * 120));
            }
        }
        for (std::uint32_t z = 0; z < size; ++z)
        {
            for (std::uint32_t x = 0; x < size; ++x)
            {
                const std::uint32_t a = z * (size + 1) + x;
                const std::uint32_t b = a + 1;
                const std::uint32_t c = a + size + 1;
                const std::uint32_t d = c + 1;
                // Half the meshes keep every diagonal the same way, with many routes of equal cost.
                const bool flip = mesh % 2 == 1 && random() % 2 == 0;
                for (const auto& triangle :
                     flip ? std::vector<std::vector<std::uint32_t>>{{a, b, d}, {a, d, c}}
                          : std::vector<std::vector<std::uint32_t>>{{a, b, c}, {b, d, c}})
                {
                    if (mesh < 2 || random() % 100 >= 12)
                    {
                        builder.Polygon(triangle);
                    }
                }
            }
        }
        NavigationGraph candidate;
        candidate.Build(builder.result);
        ASSERT_GT(candidate.nodes.size(), 800u);
        for (const auto& node : candidate.nodes)
        {
            node->blocked = mesh >= 2 && random() % 100 < 4;
        }
        std::uniform_real_distribution<float> place(0.0f, static_cast<float>(size * 120));
        for (int search = 0; search < 40; ++search)
        {
            // Points on grid corners give equal goal estimates to mirrored nodes; others fall anywhere.
            std::uniform_int_distribution<int> corner(0, size);
            const bool onCorners = search % 2 == 0;
            const Point start = onCorners ? Point{corner(random) * 120.0f, 0.0f, corner(random) * 120.0f}
                                          : Point{place(random), 0.0f, place(random)};
            const Point goal = onCorners ? Point{corner(random) * 120.0f, 0.0f, corner(random) * 120.0f}
                                         : Point{place(random), 0.0f, place(random)};
            const NavigationPath expected = PlainListFindPath(candidate, start, goal);
            const NavigationPath actual = candidate.FindPath(start, goal, nullptr);
            ASSERT_EQ(actual.found, expected.found) << mesh << "/" << search;
            ASSERT_EQ(actual.points, expected.points) << mesh << "/" << search;
            found += actual.found ? 1 : 0;
            notFound += actual.found ? 0 : 1;
        }
    }
    // Both endings occur in the sample.
    EXPECT_GT(found, 50u);
    EXPECT_GT(notFound, 5u);
}

TEST_F(NavigationGraphTest, UnreachableGoalReturnsPathToTheClosestExpandedNode)
{
    MeshBuilder mesh;
    mesh.Strip(3, 100.0f);                 // nodes 0-5, x 0..300
    mesh.Strip(1, 100.0f, 2000.0f, 0.0f);  // nodes 6-7, far away
    graph.Build(mesh.result);
    ASSERT_EQ(graph.nodes.size(), 8u);

    const NavigationPath path = graph.FindPath({10, 0, 10}, {2090, 0, 50}, nullptr);
    EXPECT_FALSE(path.found);
    ASSERT_FALSE(path.points.empty());
    EXPECT_EQ(path.points.front(), graph.nodes[0]->centre);
    // The last node of the strip is the one nearest the goal by the cost formula.
    EXPECT_EQ(path.points.back(), graph.nodes[5]->centre);
}

TEST_F(NavigationGraphTest, SearchGivesUpAfterFiveHundredExpansions)
{
    MeshBuilder mesh;
    mesh.Strip(400, 100.0f);  // 800 triangles in a row
    graph.Build(mesh.result);
    ASSERT_EQ(graph.nodes.size(), 800u);
    const NavigationPath far = graph.FindPath({10, 0, 10}, {39990, 0, 90}, nullptr);
    EXPECT_FALSE(far.found);
    // A row leaves no choice: exactly 500 nodes were expanded, the last one being the closest.
    EXPECT_EQ(far.points.size(), 500u);
    EXPECT_EQ(far.points.back(), graph.nodes[499]->centre);

    const NavigationPath near = graph.FindPath({10, 0, 10}, {24000, 0, 90}, nullptr);
    EXPECT_TRUE(near.found);
}

TEST_F(NavigationGraphTest, FallbackAvoidsCrowdsButNotTheRequester)
{
    MeshBuilder mesh;
    mesh.Strip(2, 1000.0f);                  // nodes 0-3
    mesh.Strip(1, 1000.0f, 10000.0f, 0.0f);  // nodes 4-5: the goal's island
    graph.Build(mesh.result);
    const Point goal{10500, 0, 500};
    const Point crowded = graph.nodes[3]->centre;
    const std::int32_t plainH = NavigationGraph::StepCost(crowded, goal);

    // Two enemies within 500 of the node closest to the goal (and of no other node) add 10000 to its h;
    // the requester, standing on it, adds nothing.
    Actor* requester = AddEnemy(crowded.x, crowded.z);
    AddEnemy(crowded.x + 300.0f, crowded.z + 300.0f);
    AddEnemy(crowded.x + 400.0f, crowded.z);
    const NavigationPath path = graph.FindPath({10, 0, 10}, goal, requester);
    EXPECT_FALSE(path.found);
    EXPECT_EQ(graph.nodes[3]->h, plainH + 10000);
    EXPECT_EQ(graph.nodes[2]->h, NavigationGraph::StepCost(graph.nodes[2]->centre, goal));
    // The crowded node loses to the next closest one.
    EXPECT_EQ(path.points.back(), graph.nodes[2]->centre);
}

TEST_F(NavigationGraphTest, EachSearchStartsFromFreshStartValues)
{
    // Island one: A near the goal's side, B behind it. The goal lies on island two.
    MeshBuilder mesh;
    mesh.Strip(1, 100.0f, 0.0f, 0.0f);     // nodes 0 (B side, x 0..100) and 1
    mesh.Strip(1, 100.0f, 3000.0f, 0.0f);  // the goal's island
    graph.Build(mesh.result);
    KivG_Node* start = graph.nodes[1].get();  // centre x 66.7, nearer the goal than node 0 (x 33.3)
    const Point goal{3050, 0, 50};

    // The first search leaves a crowding penalty on the start node.
    Actor* crowd = AddEnemy(start->centre.x + 480.0f, start->centre.z);  // not within 500 of node 0
    ASSERT_FALSE(graph.FindPath(start->centre, goal, nullptr).found);
    EXPECT_GE(start->h, 5000);
    crowd->transform.SetPosition({-10000.0f, 0.0f, 0.0f});

    // Without the stale penalty the start node itself is the closest the search gets.
    const NavigationPath second = graph.FindPath(start->centre, goal, nullptr);
    EXPECT_EQ(start->g, 0);
    EXPECT_EQ(start->h, NavigationGraph::StepCost(start->centre, goal));
    EXPECT_EQ(second.points, (std::vector<Point>{start->centre}));
}

TEST(TriangleBoxOverlap, SeparatingAxesAndTouching)
{
    using Box = std::array<Point, 2>;
    const Box unit{Point{0, 0, 0}, Point{1, 1, 1}};
    struct Case
    {
        const char* what;
        std::array<Point, 3> triangle;
        bool overlaps;
    };
    const Case cases[] = {
        {"inside", {Point{0.2f, 0.2f, 0.2f}, Point{0.8f, 0.2f, 0.2f}, Point{0.2f, 0.8f, 0.5f}}, true},
        {"beyond x", {Point{2, 0, 0}, Point{3, 0, 0}, Point{2, 1, 1}}, false},
        {"touching a face", {Point{1, 0, 0}, Point{2, 0, 0}, Point{1, 1, 1}}, true},
        {"plane through the box", {Point{2, 0, 0}, Point{0, 2, 0}, Point{0, 0, 2}}, true},
        {"plane touching the far corner", {Point{3, 0, 0}, Point{0, 3, 0}, Point{0, 0, 3}}, true},
        {"plane past the corner", {Point{3.5f, 0, 0}, Point{0, 3.5f, 0}, Point{0, 0, 3.5f}}, false},
        {"edge axis separates",
         {Point{1.2f, -0.5f, 0.5f}, Point{2.5f, 0.8f, 0.5f}, Point{2.5f, -0.5f, 0.5f}},
         false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(TriangleBoxOverlap(c.triangle, unit), c.overlaps) << c.what;
    }
    // A box spanning every height (as the grid's cells do) still works.
    const Box column{Point{0, -3.4028235e38f, 0}, Point{512, 3.4028235e38f, 512}};
    EXPECT_TRUE(TriangleBoxOverlap({Point{10, 1e6f, 10}, Point{20, -1e6f, 10}, Point{10, 0, 20}}, column));
    EXPECT_FALSE(TriangleBoxOverlap({Point{600, 0, 10}, Point{700, 0, 10}, Point{600, 0, 20}}, column));
}

TEST_F(NavigationGraphTest, GridSpansTheExtentWithTheOriginAndListsBorderTrianglesTwice)
{
    MeshBuilder mesh;
    mesh.Part();
    // A pair of triangles in x 256..512, z 100..200: the right edge lies on the border of columns 0 and 1.
    const auto a = mesh.Vertex(256, 100);
    const auto b = mesh.Vertex(512, 100);
    const auto c = mesh.Vertex(256, 200);
    const auto d = mesh.Vertex(512, 200);
    mesh.Vertex(1100, 700);  // widens the extent without a polygon
    mesh.Polygon({a, b, c}).Polygon({b, d, c});
    graph.Build(mesh.result);

    EXPECT_EQ(graph.cellWidth, 512);
    EXPECT_EQ(graph.columns, 3);  // ceil((0 + 1100) / 512)
    EXPECT_EQ(graph.rows, 2);     // ceil((0 + 700) / 512)
    ASSERT_EQ(graph.cells.size(), 6u);
    // The second triangle has its edge on x = 512: it is in columns 0 and 1 of row 0.
    // The first triangle touches that border at a corner, which counts as well.
    EXPECT_EQ(graph.cells[0].size(), 2u);
    EXPECT_EQ(graph.cells[1].size(), 2u);
    for (std::size_t i = 2; i < graph.cells.size(); ++i)
    {
        EXPECT_TRUE(graph.cells[i].empty()) << i;
    }

    // Coordinates far outside the grid, or not numbers at all, fall in no cell.
    EXPECT_TRUE(
        graph.CollectTriangleCells({Point{-1e30f, 0, 0}, Point{-1e29f, 0, 0}, Point{-1e29f, 0, 1}}).empty());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(graph.CollectTriangleCells({Point{nan, 0, nan}, Point{1, 0, 1}, Point{2, 0, 2}}).empty());
}
}  // namespace
