// The spawner's static-mesh rules on real materials (pipelines on the null GPU backend, compiled shaders with
// a "MaterialBuffer" holding "ShouldDither"): characters and pickups lose their dithering, hidden platforms
// start inactive.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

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

constexpr const char* DitherPs = R"(
cbuffer MaterialBuffer : register(b3)
{
    float4 Tint = {1, 1, 1, 1};
    uint ShouldDither = 0;
    uint BlendMode = 0;
    float2 Pad;
};
float4 main(float4 p : SV_Position) : SV_Target { return Tint * ShouldDither + float4(Pad, BlendMode, 0); }
)";

constexpr const char* MeshVs = R"(
float4 main(float3 p : POSITION) : SV_Position { return float4(p, 1); }
)";

std::uint32_t Dither(const Material& material)
{
    const MaterialParameter* parameter = material.FindParameter("ShouldDither");
    std::uint32_t value = 99;
    if (parameter != nullptr)
    {
        std::memcpy(&value, material.materialBuffer.data() + parameter->offset, sizeof(value));
    }
    return value;
}

TEST(SpawnerDithering, StaticMeshRulesTurnDitheringOffAndHidePlatforms)
{
    const ShaderTestTree& tree = ShaderTree();
    ASSERT_TRUE(ShaderTestEngine().IsInitialized());
    WriteFile(tree.compiled / "SpawnDither_VS.cso", RenderTest::CompileHlsl(MeshVs, HlslStage::Vertex));
    WriteFile(tree.compiled / "SpawnDither_PS.cso", RenderTest::CompileHlsl(DitherPs, HlslStage::Pixel));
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
        EXPECT_EQ(Dither(*materials[0]), cases[i].dither) << cases[i].tag;
        EXPECT_EQ(actor->IsActive(), cases[i].active) << cases[i].tag;
    }
    Kiv::ServiceRegistry::Clear();
}
}  // namespace
