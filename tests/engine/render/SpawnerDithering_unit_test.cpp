// The spawner's static-mesh rules on real materials (pipelines on the null GPU backend, compiled shaders with
// a "MaterialBuffer" holding "ShouldDither"): characters and pickups lose their dithering, hidden platforms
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

TEST(SpawnerDithering, StaticMeshRulesTurnDitheringOffAndHidePlatforms)
{
    const ShaderTestTree& tree = ShaderTree();
    ASSERT_TRUE(ShaderTestEngine().IsInitialized());
    WriteFile(tree.compiled / "SpawnDither_VS.cso",
              RenderTest::CompileHlsl(DitherMaterial::VertexShader, HlslStage::Vertex));
    WriteFile(tree.compiled / "SpawnDither_PS.cso",
              RenderTest::CompileHlsl(DitherMaterial::PixelShader, HlslStage::Pixel));
    struct Case
    {
        const char* tag;
        std::uint32_t dither;
        bool active;
    };
    const Case cases[] = {
        {"player", 0, true},      {"spike", 0, true},       {"collectible", 0, true},
        {"crewmatePod", 0, true}, {"crewmatepod", 1, true}, {"hiddenplatform", 1, false},
        {"prop", 1, true},
    };
    std::vector<ActorRecord> records;
    for (const Case& c : cases)
    {
        // A material of its own per actor: materials are shared by name.
        const std::string name = std::string("M_Spawn_") + c.tag;
        WriteText(tree.root / "Assets" / "Materials" / (name + ".json"),
                  R"({"Name": ")" + name +
                      R"(", "PSO": {"VertexShader": "SpawnDither_VS", "PixelShader": "SpawnDither_PS"},
                          "Settings": {"ShouldDither": true}})");
        auto mesh = std::make_shared<MeshComponentRecord>();
        mesh->kind = StaticMeshKind;
        mesh->mesh = "Cube";
        mesh->contentPath = "/Engine/BasicShapes/Cube";
        mesh->materials = {"Materials/" + name};
        ActorRecord record;
        record.name = c.tag;
        record.archetype = ActorArchetype::StaticMeshActor;
        record.tags = {c.tag};
        record.components = {mesh};
        records.push_back(record);
    }
    Kiv::ServiceRegistry::Register(std::make_unique<Kiv::MeshLibrary>(), true);
    Kiv::ServiceRegistry::Get<Kiv::MeshLibrary>()->CreateCube();
    Scene scene;
    ASSERT_TRUE(LevelLoader::Get().SpawnLevelActors(records, &scene, nullptr));
    ASSERT_EQ(scene.GetActors().size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i)
    {
        Actor* actor = scene.GetActors()[i];
        const auto& materials = actor->GetComponent<MeshComponent>()->GetMaterials();
        ASSERT_EQ(materials.size(), 1u) << cases[i].tag;
        EXPECT_EQ(DitherMaterial::ShouldDither(*materials[0]), cases[i].dither) << cases[i].tag;
        EXPECT_EQ(actor->IsActive(), cases[i].active) << cases[i].tag;
    }
    Kiv::ServiceRegistry::Clear();
}
}  // namespace
