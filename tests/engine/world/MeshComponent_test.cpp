/*
 * Checks a MeshComponent built from either of its sources, a mesh handed over directly or a level
 * record, and the world box it keeps. The box is computed on request and reused until the owner's
 * position has moved far enough, so the results depend on the order of the queries. For a record,
 * the content path selects a mesh from the MeshLibrary in the service registry, the material names
 * are resolved, and one render key is made per submesh. The record fixture therefore prepares
 * asset root, importer and library before it spawns anything.
 */
#include "engine/world/components/MeshComponent.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/assets/AssetRoots.h"
#include "engine/assets/MeshLibrary.h"
#include "engine/assets/ModelImporter.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/render/Mesh.h"
#include "engine/world/Actor.h"
#include "engine/world/level/ComponentRecords.h"

namespace
{
using CommonUtilities::Vector3;

// The tolerance absorbs the rounding of rotated boxes, where the cosine of a float quarter turn is
// not exactly 0.
void ExpectBox(const BoxBounds& box, const Vector3<float>& min, const Vector3<float>& max)
{
    EXPECT_NEAR(box.min.x, min.x, 1e-4f);
    EXPECT_NEAR(box.min.y, min.y, 1e-4f);
    EXPECT_NEAR(box.min.z, min.z, 1e-4f);
    EXPECT_NEAR(box.max.x, max.x, 1e-4f);
    EXPECT_NEAR(box.max.y, max.y, 1e-4f);
    EXPECT_NEAR(box.max.z, max.z, 1e-4f);
}

// A mesh with only bounds and submeshes of the given material slots.
std::shared_ptr<Mesh> BoundsMesh(const Mesh::Bounds& bounds, std::vector<std::int32_t> slots = {0})
{
    auto mesh = std::make_shared<Mesh>();
    std::vector<Submesh> submeshes;
    for (const std::int32_t slot : slots)
    {
        // Only the material slot matters; the zeros match the empty vertex and index lists.
        submeshes.push_back(Submesh{0, 0, 0, 0, slot});
    }
    std::vector<MeshVertex> vertices;
    std::vector<std::uint32_t> indices;
    // The bounds are passed in explicitly, as there are no vertices to derive them from.
    mesh->InitWithBounds("Bounds", submeshes, vertices, indices, bounds);
    return mesh;
}

TEST(MeshComponent, WorldBoundsFollowPositionButNotRotationAlone)
{
    Actor actor;
    MeshComponent mesh(&actor, BoundsMesh({{-1, -2, -3}, {1, 2, 3}}));
    actor.transform = CommonUtilities::Matrix4x4<float>::CreateScale({2, 2, 2});
    actor.transform.SetPosition({10, 0, 0});
    // The first query fills the kept box. In x, -1 and 1 are scaled by 2 and moved by 10, giving 8
    // and 12.
    ExpectBox(mesh.GetWorldBounds(), {8, -4, -6}, {12, 4, 6});
    EXPECT_EQ(mesh.GetBoundsSize(), (Vector3<float>{4, 8, 12}));
    EXPECT_EQ(mesh.GetBoundsCenter(), (Vector3<float>{10, 0, 0}));

    // A quarter turn about y in place keeps the old box.
    auto turned = CommonUtilities::Matrix4x4<float>::CreateRotationAroundY(1.5707964f);
    // The position equals the previous one exactly. This matrix also lacks the scale of 2, so the
    // kept box hides a change of scale as well as the turn.
    turned.SetPosition({10, 0, 0});
    actor.transform = turned;
    ExpectBox(mesh.GetWorldBounds(), {8, -4, -6}, {12, 4, 6});

    // A move below the threshold keeps it too; a larger one recomputes with the rotation.
    turned.SetPosition({10.00005f, 0, 0});
    actor.transform = turned;
    ExpectBox(mesh.GetWorldBounds(), {8, -4, -6}, {12, 4, 6});
    turned.SetPosition({20, 0, 0});
    actor.transform = turned;
    // The turn swaps the x and z extents of the unscaled mesh: half sizes 1, 2, 3 become 3, 2, 1,
    // and around x = 20 that spans 17 to 23.
    ExpectBox(mesh.GetWorldBounds(), {17, -2, -1}, {23, 2, 1});
}

TEST(MeshComponent, WithoutAMeshTheBoxStaysEmpty)
{
    Actor actor;
    auto* mesh = actor.AddComponent<MeshComponent>();
    actor.transform.SetPosition({5, 5, 5});
    ExpectBox(mesh->GetWorldBounds(), {0, 0, 0}, {0, 0, 0});
    EXPECT_EQ(mesh->GetMesh(), nullptr);
    // Setting a slot that does not exist is ignored and does not grow the list.
    mesh->SetMaterial(0, nullptr);
    EXPECT_TRUE(mesh->GetMaterials().empty());
}

TEST(MeshComponent, AHandedOverMeshGetsOneEmptySlotPerMaterialItUses)
{
    Actor actor;
    MeshComponent mesh(&actor, BoundsMesh({}, {0, 2, 2, 5}));
    // The slots 0, 2, 2, 5 contain three different values, so the count follows neither the four
    // submeshes nor the highest slot number.
    ASSERT_EQ(mesh.GetMaterials().size(), 3u);
    for (const auto& material : mesh.GetMaterials())
    {
        EXPECT_EQ(material, nullptr);
    }
    // Render keys are made from a record's material names, and a mesh handed over directly brings
    // none.
    EXPECT_TRUE(mesh.renderKeys.empty());
    EXPECT_EQ(mesh.renderFlags, 0u);
}

class MeshComponentRecords : public testing::Test
{
protected:
    void SetUp() override
    {
        previousRoot = EngineAssetRoot;
        EngineAssetRoot = KIV_ASSET_DIR;
        ModelImporter::Initialize();
        Kiv::ServiceRegistry::Clear();
        Kiv::ServiceRegistry::Register(std::make_unique<Kiv::MeshLibrary>());
        library = Kiv::ServiceRegistry::Get<Kiv::MeshLibrary>();
        // The built-in shapes can be found by name only once they are created. No sphere is made,
        // which is why the "Sphere" case expects null.
        library->CreateCube();
        library->CreatePlane();
    }
    // The actors are fixture members and are destroyed after this runs, so their components
    // outlive the library. They hold their meshes through shared pointers.
    void TearDown() override
    {
        Kiv::ServiceRegistry::Clear();
        ModelImporter::Shutdown();
        EngineAssetRoot = previousRoot;
    }

    // Builds an actor with one mesh component from a record. The fixture owns the actor, so the
    // returned pointer stays valid until the test ends, however many more are spawned.
    MeshComponent* Spawn(std::int32_t kind, const char* mesh, const char* contentPath,
                         std::vector<std::string> materials = {"M_Default.json"})
    {
        MeshComponentRecord record;
        record.kind = kind;
        record.mesh = mesh;
        record.contentPath = contentPath;
        record.materials.assign(materials.begin(), materials.end());
        auto* actor = new Actor();
        actors.emplace_back(actor);
        return actor->AddComponent<MeshComponent>(record);
    }

    std::filesystem::path previousRoot;
    Kiv::MeshLibrary* library = nullptr;
    std::vector<std::unique_ptr<Actor>> actors;
};

TEST_F(MeshComponentRecords, ContentPathsChooseBuiltInsOrModels)
{
    // The library files an imported model under its resolved path, not under the record's mesh
    // name.
    const std::string crate = ResolveAssetPath("Meshes/SM_Crate.fbx").string();
    struct Case
    {
        std::int32_t kind;
        const char* mesh;
        const char* contentPath;
        std::shared_ptr<Mesh> expected;
    } cases[] = {
        {StaticMeshKind, "Cube", "/Engine/BasicShapes/Cube", library->GetMesh("Cube")},
        {SkeletalMeshKind, "Plane", "/Engine/BasicShapes/Plane", library->GetMesh("Plane")},
        {StaticMeshKind, "Sphere", "/Engine/EngineMeshes/Sphere", nullptr},
        {StaticMeshKind, "Cube", "/Engine/BasicShapes/Cone", library->GetMesh("Cube")},  // by mesh name
        {StaticMeshKind, "SM_Crate", "/Game/Meshes/SM_Crate.fbx", library->GetMesh(crate)},
        {StaticMeshKind, "SM_Crate", "/Game/Meshes/Props/SM_Missing.fbx", nullptr},
        {StaticMeshKind, "Cube", "/Game/Cube", nullptr},  // shorter than the editor's prefix
        {PointLightKind, "Cube", "/Engine/BasicShapes/Cube", nullptr},
    };
    // Without this check a crate that failed to import would compare null with null and its case
    // would pass.
    ASSERT_NE(cases[4].expected, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.contentPath);
        MeshComponent* component = Spawn(c.kind, c.mesh, c.contentPath);
        EXPECT_EQ(component->GetMesh(), c.expected);
        EXPECT_EQ(component->renderKeys.size(), c.expected ? c.expected->submeshes.size() : 0u);
    }

    // The crate's world box comes from the model's bounds.
    MeshComponent* placed = Spawn(StaticMeshKind, "SM_Crate", "/Game/Meshes/SM_Crate.fbx");
    placed->GetOwner()->transform.SetPosition({1000, 0, 0});
    // The crate's own box runs from -50 to 50 in x and z and from 0 to 100 in y, so it stands on
    // its origin; the move by 1000 affects x alone.
    ExpectBox(placed->GetWorldBounds(), {950, 0, -50}, {1050, 100, 50});

    // Without the mesh library nothing is found.
    Kiv::ServiceRegistry::Clear();
    // The cube was found under this same path above, so the null result comes from the missing
    // library alone.
    EXPECT_EQ(Spawn(StaticMeshKind, "Cube", "/Engine/BasicShapes/Cube")->GetMesh(), nullptr);
}

TEST_F(MeshComponentRecords, RenderKeysTellMeshSubmeshAndMaterialApart)
{
    const MeshComponent* a = Spawn(StaticMeshKind, "Cube", "/Engine/BasicShapes/Cube", {"M_Rock.json"});
    const MeshComponent* b = Spawn(StaticMeshKind, "Cube", "/Engine/BasicShapes/Cube", {"M_Rock.json"});
    const MeshComponent* other = Spawn(StaticMeshKind, "Cube", "/Engine/BasicShapes/Cube", {"M_Sand.json"});
    const MeshComponent* plane = Spawn(StaticMeshKind, "Plane", "/Engine/BasicShapes/Plane", {"M_Rock.json"});
    ASSERT_EQ(a->renderKeys.size(), 1u);
    EXPECT_EQ(a->renderKeys, b->renderKeys) << "same mesh object, submesh and material";
    EXPECT_NE(a->renderKeys, other->renderKeys);
    EXPECT_NE(a->renderKeys, plane->renderKeys);
    const Mesh* cube = a->GetMesh().get();
    // The cube has a single submesh, so the effect of the submesh index can only be shown by
    // calling the key function directly.
    EXPECT_NE(MeshComponent::RenderKey(cube, 0, "M_Rock.json"),
              MeshComponent::RenderKey(cube, 1, "M_Rock.json"));
}
TEST_F(MeshComponentRecords, MaterialsFollowTheRecordAndKeysTakeTheSubmeshSlot)
{
    // A model of two submeshes, material slots 0 and 1, under this test's own asset root.
    const std::filesystem::path root = std::filesystem::path(testing::TempDir()) / "mesh_component_materials";
    // Needed for repeated runs, since copy_file fails when its target already exists.
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "Meshes");
    std::filesystem::copy_file(std::filesystem::path(KIV_FBX_FIXTURE_DIR) / "two_parts.fbx",
                               root / "Meshes/two_parts.fbx");
    // TearDown puts back the root saved in SetUp, so this change does not reach other tests.
    EngineAssetRoot = root;

    // Names that do not load come back as the default material, one entry per name.
    const MeshComponent* both = Spawn(StaticMeshKind, "Parts", "/Game/Meshes/two_parts.fbx", {"M_A", "M_B"});
    ASSERT_NE(both->GetMesh(), nullptr);
    ASSERT_EQ(both->GetMaterials().size(), 2u);
    EXPECT_EQ(both->GetMaterials()[0], library->GetMaterial("M_Default"));
    const Mesh* parts = both->GetMesh().get();
    // Both materials resolved to the default, yet the keys still use the requested names, so the
    // submeshes remain distinct. Submesh 0 uses slot 0 and "M_A", submesh 1 uses slot 1 and "M_B".
    EXPECT_EQ(both->renderKeys, (std::vector<std::uint64_t>{MeshComponent::RenderKey(parts, 0, "M_A"),
                                                            MeshComponent::RenderKey(parts, 1, "M_B")}));

    // A slot beyond the resolved materials keys with the first name.
    const MeshComponent* one = Spawn(StaticMeshKind, "Parts", "/Game/Meshes/two_parts.fbx", {"M_A"});
    // A second component with the same path shares the mesh object already loaded, which makes its
    // keys comparable with those above.
    EXPECT_EQ(one->GetMesh().get(), parts);
    // Slot 1 has no material here, so "M_A" is used for both keys, and only the submesh index sets
    // them apart.
    EXPECT_EQ(one->renderKeys, (std::vector<std::uint64_t>{MeshComponent::RenderKey(parts, 0, "M_A"),
                                                           MeshComponent::RenderKey(parts, 1, "M_A")}));
    std::filesystem::remove_all(root);
}
}  // namespace
