#include "engine/world/level/NavMeshActor.h"

#include <gtest/gtest.h>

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
    SeedRandomFloat(99u);
    Actor* actor = CreateNavMeshActor(graph, {5, 6, 7}, &scene);
    ASSERT_NE(actor, nullptr);
    ASSERT_EQ(scene.GetActors().size(), 1u);
    EXPECT_EQ(scene.GetActors()[0], actor);
    EXPECT_TRUE(actor->HasTag("navmesh"));
    EXPECT_TRUE(actor->IsActive());
    EXPECT_EQ(actor->transform.GetPosition(), (Vec3{5, 16, 7}));

    const MeshComponent* component = actor->GetComponent<MeshComponent>();
    ASSERT_NE(component, nullptr);
    const Mesh& mesh = *component->GetMesh();
    EXPECT_EQ(mesh.name, "navMesh");
    ASSERT_EQ(mesh.vertices.size(), 5u);
    EXPECT_EQ(mesh.indices, (std::vector<std::uint32_t>{0, 1, 2, 1, 3, 2}));
    ASSERT_EQ(mesh.submeshes.size(), 1u);
    EXPECT_EQ(mesh.submeshes[0].VertexCount, 5u);
    EXPECT_EQ(mesh.submeshes[0].IndexCount, 6u);
    EXPECT_EQ(mesh.submeshes[0].MaterialIndex, 0);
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
    EXPECT_EQ(CreateNavMeshActor(graph, {}, &scene), nullptr);
    WriteDefaultMaterial(R"({"Name": )");
    EXPECT_EQ(CreateNavMeshActor(graph, {}, &scene), nullptr);
    EXPECT_TRUE(scene.GetActors().empty());
}

// The sample level's navigation mesh: a 10 x 10 grid of 2 m cells with a 2 x 2 hole, written with four
// control points per cell, so only welding joins the cells.
TEST(SampleNavigationMesh, WeldedCellsFormOneGraphAndPathsGoAroundTheHole)
{
    ModelImporter::Initialize();
    PositionsImportResult imported;
    ASSERT_TRUE(ModelImporter::ImportPositions(
                    std::filesystem::path(KIV_ASSET_DIR) / "Levels/lv02/lv02_NavMesh.fbx", imported, true)
                    .Succeeded());
    ModelImporter::Shutdown();
    NavigationGraph graph;
    graph.Build(imported);
    EXPECT_EQ(graph.nodes.size(), 2u * (100u - 4u));
    for (const auto& node : graph.nodes)
    {
        EXPECT_EQ(node->vertexIndices.size(), 3u);
        EXPECT_FALSE(node->neighbours.empty());
    }
    // The grid lies in file x and z from 0 to 2000: in the graph's axes x runs from -2000 to 0.
    const KivG_Node* corner = graph.FindNearestNode({-10, 0, 10});
    ASSERT_NE(corner, nullptr);
    EXPECT_LT(corner->centre.x, 0.0f);

    // Across the hole (file cells 4 and 5 on both axes): the path exists and never enters it.
    const Vec3 start{-1000, 0, 300};
    const Vec3 goal{-1000, 0, 1700};
    const NavigationPath path = graph.FindPath(start, goal, nullptr);
    ASSERT_TRUE(path.found);
    for (const Vec3& point : path.points)
    {
        const bool inHole = point.x > -1200 && point.x < -800 && point.z > 800 && point.z < 1200;
        EXPECT_FALSE(inHole) << point.x << " " << point.z;
    }
}
}  // namespace
