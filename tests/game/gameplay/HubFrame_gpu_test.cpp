// The hub, selected (which applies its level visuals), spawned and submitted as the game does it, rendered by
// the deferred renderer on llvmpipe through headless EGL from the hub's own camera, with its lights:
// compared with a reference image. Then a cloud card placed by its component, seen from the player.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "LevelServices.h"
#include "engine/render/FrameFolds.h"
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
#include "game/gameplay/objects/CloudCardComponent.h"
#include "platform/gpu/Gpu.h"
#include "platform/gpu/Views.h"
#include "tests/engine/render/FoldedFrameCheck.h"
#include "tests/engine/render/ReferenceImage.h"
#include "tests/engine/render/RenderTestSupport.h"

namespace
{
constexpr std::uint32_t Width = 320;
constexpr std::uint32_t Height = 180;

// Every visible actor with a mesh as one entry (the cloud cards only when asked), and the light of every
// light component, placed for the frame.
void CollectScene(const Scene& scene, std::vector<RenderEntry>& entries, std::vector<Light*>& lights,
                  bool withClouds = true)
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
        if (mesh == nullptr || mesh->GetMesh() == nullptr || (!withClouds && actor->HasTag("cloud")))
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

// The level manager started with the hub as its level (which applies the hub's level visuals).
void SelectHub(Kiv::LevelManager& manager)
{
    manager.Init();
    manager.SetLevelIndex(Kiv::LevelManager::FindLevelIndex("lvhub"));
}

// The hub's physics scene made active and the selected hub spawned into the scene, as the loading thread
// does.
void SpawnHub(LevelServices& services, Kiv::LevelManager& manager, Scene& scene)
{
    services.physics->CreateScene("lvhub");
    services.physics->SetActiveScene("lvhub");
    scene.Clear();
    bool cancel = false;
    manager.LoadCurrentLevel(&scene, &cancel);
}

// The sun follows the player 5000 behind its own direction, as the game sets it up.
void FollowWithTheSun(const Scene& scene, Actor* player)
{
    for (Actor* actor : scene.GetActors())
    {
        if (actor->archetype == ActorArchetype::DirectionalLight)
        {
            actor->GetComponent<LightComponent>()->SetFollowActor(player, 5000.0f);
        }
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
        SelectHub(manager);
        // Selecting the level gave the renderer its visuals: the sample game has no level-visuals file, so
        // every level takes the default sky, environment and colour-grading textures.
        ASSERT_NE(graphics.LoadTexture("Textures/LUT1.dds"), nullptr);
        EXPECT_EQ(graphics.GetColorGradingLut(), graphics.LoadTexture("Textures/LUT1.dds"));
        EXPECT_EQ(graphics.GetSkybox(), graphics.LoadTexture("Textures/T_EN_Cubemap_01.dds"));
        EXPECT_EQ(graphics.GetCubemap(), graphics.LoadTexture("Textures/T_EN_Cubemap_01.dds"));
        Scene scene;
        SpawnHub(services, manager, scene);

        Actor* player = FindFirstActorWithTag("player");
        ASSERT_NE(player, nullptr);
        FollowWithTheSun(scene, player);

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

// The frame of the hub from a camera transform, with or without its cloud cards: the back buffer's pixels.
std::vector<std::uint8_t> RenderHubFrom(const Scene& scene, const CommonUtilities::Matrix4x4<float>& camera,
                                        bool withClouds)
{
    GraphicsEngine& graphics = GraphicsEngine::GetInstance();
    std::vector<RenderEntry> entries;
    RenderList list;
    CollectScene(scene, entries, list.lights, withClouds);
    list.entries = entries.data();
    list.entryCount = static_cast<std::uint32_t>(entries.size());
    const PerspectiveProjection projection(57.3f, 1.0f, 350000.0f, Width, Height);
    GraphicsCommandList commands;
    std::vector<std::uint8_t> pixels;
    if (!graphics.InitCommandList("Cloud frame", commands))
    {
        return pixels;
    }
    graphics.RenderFrame(commands, camera, projection.GetProjection(), projection.GetInverseProjection(),
                         list, {0.0f, 0.0f, 0.0f, 1.0f}, 0.0f);
    commands.Finish();
    graphics.ExecuteCommandList(commands);
    graphics.GetDevice()->GetDevice()->ReadBack(*graphics.GetBackBuffer().renderTargetView->GetTexture(), 0,
                                                &pixels);
    return pixels;
}

// The mean colour of the 5 x 5 pixels around the frame's middle.
std::array<float, 3> MiddleColour(const std::vector<std::uint8_t>& pixels)
{
    std::array<float, 3> sum{};
    for (std::uint32_t y = Height / 2 - 2; y <= Height / 2 + 2; ++y)
    {
        for (std::uint32_t x = Width / 2 - 2; x <= Width / 2 + 2; ++x)
        {
            for (std::size_t c = 0; c < 3; ++c)
            {
                sum[c] += pixels[(std::size_t{y} * Width + x) * 4 + c] / 25.0f;
            }
        }
    }
    return sum;
}

// The hub from its camera, drawn by every step's separate passes, is the reference picture; the folded
// frame (each fold alone, and all of them) draws it within the difference measured for that fold.
TEST(HubFrame, TheFoldedFrameKeepsThePictureOfTheSeparatePasses)
{
    ASSERT_TRUE(RenderTest::StartHeadlessRenderer(Width, Height));
    GraphicsEngine& graphics = GraphicsEngine::GetInstance();
    {
        LevelServices services;
        ASSERT_TRUE(services.listLoaded);
        Kiv::LevelManager manager;
        SelectHub(manager);
        Scene scene;
        SpawnHub(services, manager, scene);
        Actor* player = FindFirstActorWithTag("player");
        ASSERT_NE(player, nullptr);
        FollowWithTheSun(scene, player);
        const Actor* camera = FindFirstActorWithTag("hubcamera");
        ASSERT_NE(camera, nullptr);
        // Measured on llvmpipe (share of pixels differing at all; beyond 3 levels): the clears and the copy
        // none (the same shading of the same inputs); the geometry stage none here, 0.004% at 1600x900 (where
        // the player's legs meet: the vertex stage compiled for a geometry stage rounds positions its own
        // way); the sun's pass 2.3%, none; the bloom 2.0%, 0.003%; the fog 8.5%, 0.009%; all together 12.2%,
        // 0.009%. The bounds allow half as much again for another processor's rounding, and 0.1% of the
        // pixels beyond 3 levels.
        const RenderTest::FoldBound bounds[] = {
            {"clears", FrameFold::Clears, 0.0, 0.0},
            {"occlusion copy", FrameFold::OcclusionCopy, 0.0, 0.0},
            {"cube-only geometry stage", FrameFold::CubeOnlyGeometryStage, 0.001, 0.001},
            {"sun and ambient", FrameFold::SunAndAmbient, 0.035, 0.001},
            {"bloom", FrameFold::Bloom, 0.03, 0.001},
            {"fog", FrameFold::Fog, 0.13, 0.001},
            {"all", FrameFold::All, 0.18, 0.001},
        };
        RenderTest::ExpectFoldsKeepThePicture(
            graphics, [&] { return RenderHubFrom(scene, camera->transform, true); }, Width, Height,
            "HubSeparatePasses", bounds);
        services.scripts->Clear();
    }
    graphics.Shutdown();
}

// A cloud card that its component has turned toward the player, seen from the player's eye: the cloud on it
// changes the sky behind it to a whiter colour, while the card's clear margin leaves the sky as it was (the
// blend takes the texture's alpha, and nothing culls the card's face).
TEST(HubFrame, ACloudCardShowsItsCloudAgainstTheSky)
{
    ASSERT_TRUE(RenderTest::StartHeadlessRenderer(Width, Height));
    {
        LevelServices services;
        ASSERT_TRUE(services.listLoaded);
        Kiv::LevelManager manager;
        SelectHub(manager);
        Scene scene;
        SpawnHub(services, manager, scene);
        Actor* player = FindFirstActorWithTag("player");
        ASSERT_NE(player, nullptr);
        Actor* card = FindFirstActorWithTag("cloud");
        ASSERT_NE(card, nullptr);
        auto* cloud = card->GetComponent<CloudCardComponent>();
        ASSERT_NE(cloud, nullptr);
        // Straight ahead of the player, along +z.
        cloud->SetAngle(1.5707964f);
        cloud->Update(0.0f);
        using Vec3 = CommonUtilities::Vector3<float>;
        const Vec3 eye = player->transform.GetPosition() + Vec3{0.0f, 200.0f, 0.0f};
        ASSERT_GT(card->transform.GetPosition().z, eye.z + 5000.0f);

        // The larger cloud's middle lies right of the card's centre, its clear margin above the clouds.
        const CommonUtilities::Matrix4x4<float>& pose = card->transform;
        const Vec3 right = pose.GetRight();
        for (const auto& [target, onCloud] : {std::pair{pose.GetPosition() + right * 516.0f, true},
                                              std::pair{pose.GetPosition() + pose.GetUp() * 720.0f, false}})
        {
            SCOPED_TRACE(onCloud ? "on the cloud" : "on the margin");
            CommonUtilities::Matrix4x4<float> camera;
            camera.SetPosition(eye);
            camera.LookAt(target);
            const std::vector<std::uint8_t> with = RenderHubFrom(scene, camera, true);
            const std::vector<std::uint8_t> without = RenderHubFrom(scene, camera, false);
            ASSERT_EQ(with.size(), static_cast<std::size_t>(Width) * Height * 4);
            ASSERT_EQ(without.size(), with.size());
            const std::array<float, 3> cloudy = MiddleColour(with);
            const std::array<float, 3> sky = MiddleColour(without);
            const float change =
                std::abs(cloudy[0] - sky[0]) + std::abs(cloudy[1] - sky[1]) + std::abs(cloudy[2] - sky[2]);
            if (onCloud)
            {
                EXPECT_GT(change, 12.0f) << "the cloud shows";
                EXPECT_GE(cloudy[0] + cloudy[1] + cloudy[2], sky[0] + sky[1] + sky[2]) << "and is lighter";
                EXPECT_GT(cloudy[0], 200.0f);
            }
            else
            {
                EXPECT_LT(change, 3.0f) << "the margin is clear";
            }
        }
        services.scripts->Clear();
    }
    GraphicsEngine::GetInstance().Shutdown();
}
}  // namespace
