/*
 * Checks the actor that displays a navigation graph, then the sample level's navigation mesh
 * itself. The fixture points the global EngineAssetRoot at a temporary directory, where a test
 * writes the default material or leaves it out, and restores the root afterwards. The actor tests
 * pass a small graph to CreateNavMeshActor and compare the resulting mesh with it, replaying a
 * seeded random sequence to predict the colours. The last test works without the fixture: it
 * imports the real mesh, reads a wall's box from the level file and checks a path around it.
 */
#include "engine/world/level/NavMeshActor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/assets/AssetRoots.h"
#include "engine/assets/ModelImporter.h"
#include "engine/assets/PositionsImportResult.h"
#include "engine/core/CommandLine.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/RandomFloat.h"
#include "engine/render/RenderFlag.h"
#include "engine/world/Actor.h"
#include "engine/world/NavigationGraph.h"
#include "engine/world/Scene.h"
#include "engine/world/SceneProvider.h"
#include "engine/world/components/MeshComponent.h"
#include "engine/world/level/LevelLoader.h"
#include "engine/world/level/LevelManager.h"

namespace
{
using Vec3 = CommonUtilities::Vector3<float>;

// Two triangles sharing an edge, with one vertex the graph leaves unused.
PositionsImportResult TwoTriangles()
{
    PositionsImportResult result;
    PositionsMeshPart& part = result.parts.emplace_back();
    for (const auto& [x, z] :
         std::vector<std::pair<float, float>>{{0, 0}, {100, 0}, {0, 100}, {100, 100}, {900, 900}})
    {
        ImportedVertex vertex;
        vertex.position[0] = x;
        vertex.position[2] = z;
        part.vertices.push_back(vertex);
    }
    // The shared edge runs between vertices 1 and 2. Vertex 4, at (900, 900), is in neither
    // polygon.
    part.polygons = {{0, 1, 2}, {1, 3, 2}};
    return result;
}

class NavMeshActor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        savedRoot = EngineAssetRoot;
        root = std::filesystem::temp_directory_path() / "kiv_navmesh_actor";
        // A material left by an interrupted run would otherwise be found by the test that needs it
        // to be missing.
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "Materials");
        EngineAssetRoot = root;
    }
    void TearDown() override
    {
        EngineAssetRoot = savedRoot;
        std::filesystem::remove_all(root);
    }
    void WriteDefaultMaterial(const std::string& text)
    {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the caller loads it.
        std::ofstream(root / "Materials" / "M_Default.json") << text;
    }

    std::filesystem::path savedRoot;
    std::filesystem::path root;
    Scene scene;
};

TEST_F(NavMeshActor, OneVertexPerGraphVertexAndTheNodesPolygonsAsIndices)
{
    WriteDefaultMaterial(R"({"Name": "M_Default"})");
    NavigationGraph graph;
    graph.Build(TwoTriangles());
    // Seeded directly before the actor is made, so that the vertex colours are the first numbers
    // drawn from the sequence.
    SeedRandomFloat(99u);
    Actor* actor = CreateNavMeshActor(graph, {5, 6, 7}, &scene);
    ASSERT_NE(actor, nullptr);
    ASSERT_EQ(scene.GetActors().size(), 1u);
    EXPECT_EQ(scene.GetActors()[0], actor);
    EXPECT_TRUE(actor->HasTag("navmesh"));
    EXPECT_TRUE(actor->IsActive());
    // The actor is raised 10 units above the position passed in: y goes from 6 to 16, while x and
    // z stay.
    EXPECT_EQ(actor->transform.GetPosition(), (Vec3{5, 16, 7}));

    const MeshComponent* component = actor->GetComponent<MeshComponent>();
    ASSERT_NE(component, nullptr);
    const Mesh& mesh = *component->GetMesh();
    EXPECT_EQ(mesh.name, "navMesh");
    ASSERT_EQ(mesh.vertices.size(), 5u);
    // The unused vertex is kept in the mesh, so graph indices serve as mesh indices unchanged, in
    // node order and with each polygon's corner order.
    EXPECT_EQ(mesh.indices, (std::vector<std::uint32_t>{0, 1, 2, 1, 3, 2}));
    ASSERT_EQ(mesh.submeshes.size(), 1u);
    EXPECT_EQ(mesh.submeshes[0].VertexCount, 5u);
    EXPECT_EQ(mesh.submeshes[0].IndexCount, 6u);
    EXPECT_EQ(mesh.submeshes[0].MaterialIndex, 0);
    // The same seed replays the colours. The loop must draw exactly as the actor's creation did:
    // three numbers per vertex, 15 in all, and none for the fourth channel.
    SeedRandomFloat(99u);
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i)
    {
        const MeshVertex& vertex = mesh.vertices[i];
        EXPECT_EQ(vertex.position[0], graph.vertices[i].x);
        EXPECT_EQ(vertex.position[2], graph.vertices[i].z);
        EXPECT_EQ(vertex.position[3], 1.0f);
        for (int channel = 0; channel < 3; ++channel)
        {
            EXPECT_EQ(vertex.colour[channel], RandomFloat(0.0f, 1.0f)) << i;  // drawn red, green, blue
        }
        EXPECT_EQ(vertex.colour[3], 1.0f);
        EXPECT_EQ(vertex.normal[1], 0.0f);
        EXPECT_EQ(vertex.uv0[0], 0.0f);
    }
    ASSERT_EQ(component->GetMaterials().size(), 1u);
    EXPECT_NE(component->GetMaterials()[0], nullptr);
    EXPECT_NE(component->renderFlags & RenderFlag::IgnoreShadowPass, 0u);

    // Another load draws other colours.
    Actor* again = CreateNavMeshActor(graph, {}, &scene);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again->GetComponent<MeshComponent>()->GetMesh()->vertices[0].colour[0],
              mesh.vertices[0].colour[0]);

    // A graph without nodes: the vertices and no indices.
    NavigationGraph empty;
    // Filled in directly, without Build, so the graph has a vertex but no nodes.
    empty.vertices = {{1, 2, 3}};
    Actor* bare = CreateNavMeshActor(empty, {}, &scene);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->GetComponent<MeshComponent>()->GetMesh()->vertices.size(), 1u);
    EXPECT_TRUE(bare->GetComponent<MeshComponent>()->GetMesh()->indices.empty());
}

// Without a usable default material no actor is made, and none is left behind (LeakSanitizer).
TEST_F(NavMeshActor, NoDefaultMaterialNoActor)
{
    NavigationGraph graph;
    graph.Build(TwoTriangles());
    // SetUp left the Materials directory empty, so the file is missing here. The second attempt
    // finds a file whose JSON breaks off after the colon.
    EXPECT_EQ(CreateNavMeshActor(graph, {}, &scene), nullptr);
    WriteDefaultMaterial(R"({"Name": )");
    EXPECT_EQ(CreateNavMeshActor(graph, {}, &scene), nullptr);
    EXPECT_TRUE(scene.GetActors().empty());
}

// The sample level's navigation mesh, generated from the level file: quads written with four control points
// each, so only welding joins them, into one graph over grounds at several heights (a ramp and a bridge
// between them); the wall across the meadow is cut out, and a path from in front of it to behind it goes
// around it.
TEST(SampleNavigationMesh, WeldedCellsFormOneGraphAndPathsGoAroundTheWall)
{
    ModelImporter::Initialize();
    PositionsImportResult imported;
    ASSERT_TRUE(ModelImporter::ImportPositions(
                    std::filesystem::path(KIV_ASSET_DIR) / "Levels/lv02/lv02_NavMesh.fbx", imported, true)
                    .Succeeded());
    ModelImporter::Shutdown();
    std::size_t polygons = 0;
    for (const PositionsMeshPart& part : imported.parts)
    {
        polygons += part.polygons.size();
    }
    NavigationGraph graph;
    graph.Build(imported);
    // Every imported polygon must become a node; one dropped by Build would make the counts
    // differ.
    EXPECT_EQ(graph.nodes.size(), polygons) << "no triangle is left without a neighbour";
    ASSERT_GT(graph.nodes.size(), 100u);
    for (const auto& node : graph.nodes)
    {
        EXPECT_EQ(node->vertexIndices.size(), 3u);
        EXPECT_FALSE(node->neighbours.empty());
    }

    // The wall as the level file places it (engine axes, the box's half extents).
    const std::filesystem::path savedRoot = EngineAssetRoot;
    EngineAssetRoot = KIV_ENGINE_ASSETS;
    Vec3 wall;
    Vec3 half;
    for (const ActorRecord& record : LevelLoader::Get().LoadLevelFile("Levels/lv02/lv02_Level.json", nullptr))
    {
        if (record.name != "ChargeWall")
        {
            continue;
        }
        wall = record.transform.GetPosition();
        for (const auto& component : record.components)
        {
            if (const auto* body = dynamic_cast<const PhysXComponentRecord*>(component.get()))
            {
                half = {body->boxSize[0], body->boxSize[1], body->boxSize[2]};
            }
        }
    }
    // Restored before the ASSERT below, which leaves the function when it fails and would keep the
    // changed root for later tests.
    EngineAssetRoot = savedRoot;
    // With a zero extent inWall would be false for every point, and the checks below would pass
    // without testing anything.
    ASSERT_GT(half.x, 0.0f);
    // The wall's position is the centre of its box, so its underside, taken as the floor, lies
    // half a height lower.
    const float floor = wall.y - half.y;
    // Height is ignored, so a point above or below the wall also counts as inside. A point exactly
    // on a face does not.
    const auto inWall = [&](const Vec3& p)
    { return std::abs(p.x - wall.x) < half.x && std::abs(p.z - wall.z) < half.z; };

    // No node stands inside the wall; nodes lie on the floor just in front of it.
    for (const auto& node : graph.nodes)
    {
        EXPECT_FALSE(inWall(node->centre)) << node->centre.x << " " << node->centre.z;
    }
    // Start and goal share the wall's x and lie 300 units beyond its two faces, so the straight
    // line between them crosses the wall.
    const Vec3 start{wall.x, floor, wall.z - half.z - 300.0f};
    const Vec3 goal{wall.x, floor, wall.z + half.z + 300.0f};
    const KivG_Node* nearStart = graph.FindNearestNode(start);
    ASSERT_NE(nearStart, nullptr);
    EXPECT_LT((nearStart->centre - start).Length(), 200.0f);

    const NavigationPath path = graph.FindPath(start, goal, nullptr);
    ASSERT_TRUE(path.found);
    float length = 0.0f;
    for (std::size_t i = 0; i < path.points.size(); ++i)
    {
        EXPECT_FALSE(inWall(path.points[i])) << path.points[i].x << " " << path.points[i].z;
        EXPECT_NEAR(path.points[i].y, floor, 1.0f) << "the path stays on the meadow";
        // The first point has no predecessor and adds nothing.
        length += i > 0 ? (path.points[i] - path.points[i - 1]).Length() : 0.0f;
    }
    // The straight distance is the wall's depth plus 300 units on each side, and the path must
    // exceed it by 400. With a half depth of 50, for example, that is 700 straight and more than
    // 1100 required. This also catches a segment that crosses the wall between two points outside
    // it, which the check of single points cannot see.
    EXPECT_GT(length, 2.0f * half.z + 600.0f + 400.0f) << "it goes around the wall, not through it";
}
}  // namespace
