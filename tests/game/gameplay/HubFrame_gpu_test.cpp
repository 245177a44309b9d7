// The hub, selected (which applies its level visuals), spawned and submitted as the game does it, rendered by
// the deferred renderer on llvmpipe through headless EGL from the hub's own camera, with its lights:
// compared with a reference image.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "LevelServices.h"
#include "engine/render/GraphicsCommandList.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/RHIDevice.h"
#include "engine/render/RenderList.h"
#include "engine/render/Texture.h"
#include "engine/world/Actor.h"
#include "engine/world/Scene.h"
#include "engine/world/components/LightComponent.h"
#include "engine/world/components/MeshComponent.h"
#include "engine/world/components/PerspectiveProjection.h"
#include "engine/world/level/LevelManager.h"
#include "platform/gpu/Gpu.h"
#include "platform/gpu/Views.h"
#include "tests/engine/render/ReferenceImage.h"
#include "tests/engine/render/RenderTestSupport.h"

namespace
{
constexpr std::uint32_t Width = 320;
constexpr std::uint32_t Height = 180;

// Every visible actor with a mesh as one entry, and the light of every light component, placed for the frame.
void CollectScene(const Scene& scene, std::vector<RenderEntry>& entries, std::vector<Light*>& lights)
{
    std::int32_t objectId = 0;
    for (Actor* actor : scene.GetActors())
    {
        ++objectId;
        if (LightComponent* light = actor->GetComponent<LightComponent>())
        {
            if (Light* placed = light->UpdateLight())
            {
                lights.push_back(placed);
            }
        }
        MeshComponent* mesh = actor->visible != 0 ? actor->GetComponent<MeshComponent>() : nullptr;
        if (mesh == nullptr || mesh->GetMesh() == nullptr)
        {
            continue;
        }
        RenderEntry& entry = entries.emplace_back();
        entry.mesh = mesh->GetMesh().get();
        entry.batchKeys = &mesh->renderKeys;
        entry.worldTransform = actor->transform;
        entry.materials = &mesh->GetMaterials();
        entry.renderFlags = mesh->renderFlags;
        entry.objectId = objectId;
    }
}

TEST(HubFrame, TheHubRendersFromItsCamera)
{
    ASSERT_TRUE(RenderTest::StartHeadlessRenderer(Width, Height));
    GraphicsEngine& graphics = GraphicsEngine::GetInstance();
    {
        LevelServices services;
        ASSERT_TRUE(services.listLoaded);
        Kiv::LevelManager manager;
        manager.Init();
        manager.SetLevelIndex(Kiv::LevelManager::FindLevelIndex("lvhub"));
        // Selecting the level gave the renderer its visuals: the sample game has no level-visuals file, so
        // every level takes the default sky, environment and colour-grading textures.
        ASSERT_NE(graphics.LoadTexture("Textures/LUT1.dds"), nullptr);
        EXPECT_EQ(graphics.GetColorGradingLut(), graphics.LoadTexture("Textures/LUT1.dds"));
        EXPECT_EQ(graphics.GetSkybox(), graphics.LoadTexture("Textures/T_EN_Cubemap_01.dds"));
        EXPECT_EQ(graphics.GetCubemap(), graphics.LoadTexture("Textures/T_EN_Cubemap_01.dds"));
        services.physics->CreateScene("lvhub");
        services.physics->SetActiveScene("lvhub");
        Scene scene;
        scene.Clear();
        bool cancel = false;
        manager.LoadCurrentLevel(&scene, &cancel);

        // The sun follows the player 5000 behind its own direction, as the game sets it up.
        Actor* player = FindFirstActorWithTag("player");
        ASSERT_NE(player, nullptr);
        for (Actor* actor : scene.GetActors())
        {
            if (actor->archetype == ActorArchetype::DirectionalLight)
            {
                actor->GetComponent<LightComponent>()->SetFollowActor(player, 5000.0f);
            }
        }

        // Every visible actor with a mesh, and the lights of the light components.
        Actor* camera = FindFirstActorWithTag("hubcamera");
        ASSERT_NE(camera, nullptr);
        std::vector<RenderEntry> entries;
        RenderList list;
        CollectScene(scene, entries, list.lights);
        std::set<const Mesh*> meshes;
        for (const RenderEntry& entry : entries)
        {
            meshes.insert(entry.mesh);
        }
        // The grounds, the ship's pieces, the chest's crate model, the player, crewmate, clouds, ...
        EXPECT_GE(entries.size(), 15u);
        EXPECT_GE(meshes.size(), 3u);
        EXPECT_EQ(list.lights.size(), 4u);
        list.entries = entries.data();
        list.entryCount = static_cast<std::uint32_t>(entries.size());

        const PerspectiveProjection projection(57.3f, 1.0f, 350000.0f, Width, Height);
        GraphicsCommandList commands;
        ASSERT_TRUE(graphics.InitCommandList("Hub frame", commands));
        graphics.RenderFrame(commands, camera->transform, projection.GetProjection(),
                             projection.GetInverseProjection(), list, {0.0f, 0.0f, 0.0f, 1.0f}, 0.0f);
        commands.Finish();
        graphics.ExecuteCommandList(commands);
        std::vector<std::uint8_t> pixels;
        ASSERT_EQ(graphics.GetDevice()->GetDevice()->ReadBack(
                      *graphics.GetBackBuffer().renderTargetView->GetTexture(), 0, &pixels),
                  Kiv::Gpu::Result::Ok);
        ASSERT_EQ(pixels.size(), static_cast<std::size_t>(Width) * Height * 4);
        EXPECT_TRUE(RenderTest::MatchesReferenceImage(pixels, Width, Height, "HubFromItsCamera"));
        services.scripts->Clear();
    }
    graphics.Shutdown();
}
}  // namespace
