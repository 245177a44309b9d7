// The spawner's mesh rules on real materials (pipelines on the null GPU backend, compiled shaders with a
// "MaterialBuffer" holding "ShouldDither"): characters and pickups lose their dithering, hidden platforms
// start inactive.
#include <gtest/gtest.h>

#include <string>

#include "DitherMaterial.h"
#include "RenderTestSupport.h"
#include "ShaderTestTree.h"
#include "engine/assets/MeshLibrary.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/Material.h"
#include "engine/world/Actor.h"
#include "engine/world/Scene.h"
#include "engine/world/components/MeshComponent.h"
#include "engine/world/level/LevelLoader.h"

namespace
{
using Kiv::GpuShader::HlslStage;

// Each table row becomes one actor record with its own material file. All records are spawned in
// one call, and the actors are then compared with the rows by index.
TEST(SpawnerDithering, MeshRulesTurnDitheringOffAndHidePlatforms)
{
    const ShaderTestTree& tree = ShaderTree();
    ASSERT_TRUE(ShaderTestEngine().IsInitialized());
    // Both shader files must exist before the spawn, because the materials written below name them
    // for their pipeline.
    WriteFile(tree.compiled / "SpawnDither_VS.cso",
              RenderTest::CompileHlsl(DitherMaterial::VertexShader, HlslStage::Vertex));
    WriteFile(tree.compiled / "SpawnDither_PS.cso",
              RenderTest::CompileHlsl(DitherMaterial::PixelShader, HlslStage::Pixel));
    struct Case
    {
        const char* tag;
        std::int32_t kind;
        std::uint32_t dither;
        bool active;
    };
    // Tags repeat under both kinds because the rules depend on the pair: "spike" loses its
    // dithering as a static mesh but keeps it as a skeletal one, and "hiddenplatform" starts
    // inactive only as a static mesh. The two spellings of the crewmate pod show that case counts.
    const Case cases[] = {
        {"player", StaticMeshKind, 0, true},
        {"spike", StaticMeshKind, 0, true},
        {"collectible", StaticMeshKind, 0, true},
        {"crewmatePod", StaticMeshKind, 0, true},
        {"crewmatepod", StaticMeshKind, 1, true},
        {"hiddenplatform", StaticMeshKind, 1, false},
        {"prop", StaticMeshKind, 1, true},
        // Skeletal meshes: characters and chests.
        {"player", SkeletalMeshKind, 0, true},
        {"chest", SkeletalMeshKind, 0, true},
        {"crewmate", SkeletalMeshKind, 0, true},
        {"attackingenemy", SkeletalMeshKind, 0, true},
        {"fleeingenemy", SkeletalMeshKind, 0, true},
        {"staticenemy", SkeletalMeshKind, 0, true},
        {"spike", SkeletalMeshKind, 1, true},
        {"hiddenplatform", SkeletalMeshKind, 1, true},
    };
    std::vector<ActorRecord> records;
    for (const Case& c : cases)
    {
        // A material of its own per actor: materials are shared by name.
        const std::string name = std::string("M_Spawn_") + c.tag + std::to_string(c.kind);
        // The name has to agree in three places: the file name, the "Name" inside it and the path
        // in the component record. Every material starts with dithering on, so a 0 read back later
        // can only come from the spawner.
        WriteText(tree.root / "Assets" / "Materials" / (name + ".json"),
                  R"({"Name": ")" + name +
                      R"(", "PSO": {"VertexShader": "SpawnDither_VS", "PixelShader": "SpawnDither_PS"},
                          "Settings": {"ShouldDither": true}})");
        auto mesh = std::make_shared<MeshComponentRecord>();
        mesh->kind = c.kind;
        mesh->mesh = "Cube";
        mesh->contentPath = "/Engine/BasicShapes/Cube";
        mesh->materials = {RecordText("Materials/" + name)};
        ActorRecord record;
        record.name = c.tag;
        // The archetype is the same even for skeletal rows, so only the component's kind tells the
        // two groups apart.
        record.archetype = ActorArchetype::StaticMeshActor;
        record.tags = {c.tag};
        record.components = {mesh};
        records.push_back(record);
    }
    // The library and its cube must be in place before the spawn, since every record asks for the
    // mesh "Cube".
    Kiv::ServiceRegistry::Register(std::make_unique<Kiv::MeshLibrary>(), true);
    Kiv::ServiceRegistry::Get<Kiv::MeshLibrary>()->CreateCube();
    Scene scene;
    ASSERT_TRUE(LevelLoader::Get().SpawnLevelActors(records, &scene, nullptr));
    // The loop below pairs actor i with row i, so all 15 actors must be there, in record order.
    ASSERT_EQ(scene.GetActors().size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i)
    {
        Actor* actor = scene.GetActors()[i];
        const auto& materials = actor->GetComponent<MeshComponent>()->GetMaterials();
        // Guards the materials[0] below. The kind is printed beside the tag because a tag alone
        // can name two rows.
        ASSERT_EQ(materials.size(), 1u) << cases[i].tag << " " << cases[i].kind;
        EXPECT_EQ(DitherMaterial::ShouldDither(*materials[0]), cases[i].dither)
            << cases[i].tag << " " << cases[i].kind;
        EXPECT_EQ(actor->IsActive(), cases[i].active) << cases[i].tag << " " << cases[i].kind;
    }
    // The registry is shared by the whole process, so the library is taken out again for the tests
    // that follow.
    Kiv::ServiceRegistry::Clear();
}
}  // namespace
