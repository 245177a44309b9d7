// The frame's particle pass on llvmpipe through headless EGL: the sample sparks (billboards from points)
// and the sample glide trail (a ribbon from a line list with adjacency through its geometry stage), with a
// glowing effect mesh in the forward pass, loaded from the staged sample files and compared with a
// reference image.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "FrameTestScene.h"
#include "ReferenceImage.h"
#include "RenderTestSupport.h"
#include "engine/assets/AssetRoots.h"
#include "engine/assets/MeshLibrary.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/render/Emitter.h"
#include "engine/render/GraphicsCommandList.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/Material.h"
#include "engine/render/RandomFloat.h"
#include "engine/render/RibbonEmitter.h"
#include "engine/render/Texture.h"
#include "engine/render/vfx/VFXManager.h"
#include "engine/world/Actor.h"
#include "engine/world/components/ParticleSystemComponent.h"
#include "engine/world/components/PerspectiveProjection.h"
#include "platform/gpu/Gpu.h"
#include "platform/gpu/Views.h"

namespace
{
using Matrix = CommonUtilities::Matrix4x4<float>;

constexpr std::uint32_t ParticleWidth = 320;
constexpr std::uint32_t ParticleHeight = 180;

class ParticleDraw : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(RenderTest::StartHeadlessRenderer(ParticleWidth, ParticleHeight));
    }
    static void TearDownTestSuite() { GraphicsEngine::GetInstance().Shutdown(); }

    std::vector<std::uint8_t> Render(const RenderList& renderList)
    {
        const PerspectiveProjection perspective(57.3f, 1.0f, 350000.0f, ParticleWidth, ParticleHeight);
        Matrix camera;
        camera.SetPosition({0.0f, 120.0f, -330.0f});
        GraphicsCommandList list;
        EXPECT_TRUE(graphics.InitCommandList("Particle test", list));
        graphics.RenderFrame(list, camera, perspective.GetProjection(), perspective.GetInverseProjection(),
                             renderList, {0, 0, 0, 1}, 57.3f);
        list.Finish();
        graphics.ExecuteCommandList(list);
        std::vector<std::uint8_t> pixels;
        EXPECT_EQ(graphics.GetDevice()->GetDevice()->ReadBack(
                      *graphics.GetBackBuffer().renderTargetView->GetTexture(), 0, &pixels),
                  Kiv::Gpu::Result::Ok);
        return pixels;
    }

    // Sum of red, green and blue over a box of pixels.
    static double Light(const std::vector<std::uint8_t>& pixels, std::uint32_t x0, std::uint32_t y0,
                        std::uint32_t x1, std::uint32_t y1)
    {
        double sum = 0.0;
        for (std::uint32_t y = y0; y < y1; ++y)
        {
            for (std::uint32_t x = x0; x < x1; ++x)
            {
                const std::size_t i = (static_cast<std::size_t>(y) * ParticleWidth + x) * 4;
                sum += pixels[i] + pixels[i + 1] + pixels[i + 2];
            }
        }
        return sum;
    }

    GraphicsEngine& graphics = GraphicsEngine::GetInstance();
};

TEST_F(ParticleDraw, SparksAndATrailInTheParticlePass)
{
    // Sparks bursting at the left, 0.3 s after they started.
    Actor sparksActor;
    sparksActor.transform.SetPosition({-120.0f, 140.0f, 0.0f});
    auto* sparks = sparksActor.AddComponent<ParticleSystemComponent>();
    ASSERT_TRUE(graphics.LoadParticleSystem(ResolveAssetPath("VFX/PS_Sparks.json"), *sparks));
    SeedRandomFloat(20261214u);
    sparks->SetPlayState(ParticleSystemComponent::Playing);
    for (int i = 0; i < 18; ++i)
    {
        sparks->Update(1.0f / 60.0f);
    }
    ASSERT_GT(sparks->GetEmitter(0)->GetVertexCount(), 20u);

    // The trail of a glider swooping along an arc on the right.
    Actor trailActor;
    auto* trail = trailActor.AddComponent<ParticleSystemComponent>();
    ASSERT_TRUE(graphics.LoadParticleSystem(ResolveAssetPath("VFX/PS_Trail.json"), *trail));
    trail->SetPlayState(ParticleSystemComponent::Playing);
    for (int i = 0; i <= 30; ++i)
    {
        const float a = static_cast<float>(i) / 30.0f * 2.6f;
        trailActor.transform.SetPosition({60.0f + 110.0f * std::sin(a), 130.0f + 70.0f * std::cos(a), 40.0f});
        trail->Update(1.0f / 60.0f);
    }
    const auto* ribbon = dynamic_cast<const RibbonEmitter*>(trail->GetEmitter(0));
    ASSERT_NE(ribbon, nullptr);
    ASSERT_GT(ribbon->GetVertexCount(), 40u);

    // An effect mesh half-way through its group: a glowing box below, drawn in the forward pass.
    const auto box = RenderTest::MakeBox("GlowBox", 35.0f, 35.0f, 35.0f);
    auto glow = std::make_shared<Material>();
    ASSERT_TRUE(graphics.LoadMaterial(ResolveAssetPath("Materials/M_VFXGlow.json").string(), *glow));
    const std::vector<std::shared_ptr<Material>> glowMaterials{glow};
    RenderEntry entry;
    entry.mesh = box.get();
    entry.worldTransform.SetPosition({0.0f, 20.0f, 60.0f});
    entry.materials = &glowMaterials;
    entry.renderFlags = glow->GetRenderFlags();
    entry.effectActive = true;
    entry.effectValueA = 0.5f;

    // A dark wall behind everything (unlit: the frame has no lights), so that the additive effects show.
    const auto wall = RenderTest::MakeBox("Wall", 900.0f, 600.0f, 5.0f);
    const std::vector<std::shared_ptr<Material>> wallMaterials{
        RenderTest::MakeMaterial(graphics, "Wall", false, {0.1f, 0.1f, 0.1f, 1.0f})};
    RenderEntry entries[2];
    entries[0] = entry;
    entries[1].mesh = wall.get();
    entries[1].worldTransform.SetPosition({0.0f, 0.0f, 400.0f});
    entries[1].materials = &wallMaterials;

    RenderList renderList;
    renderList.entries = entries;
    renderList.entryCount = 2;
    renderList.particleSystems = {sparks, trail};
    const std::vector<std::uint8_t> pixels = Render(renderList);
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(ParticleWidth) * ParticleHeight * 4);
    EXPECT_TRUE(
        RenderTest::MatchesReferenceImage(pixels, ParticleWidth, ParticleHeight, "ParticlesAndRibbon"));

    // Each system lights its own part of the picture: without the sparks (stopped systems are not drawn)
    // their part darkens while the trail's stays; without the trail too, its part darkens.
    sparks->SetPlayState(ParticleSystemComponent::Stopped);
    const std::vector<std::uint8_t> withoutSparks = Render(renderList);
    trail->SetPlayState(ParticleSystemComponent::Stopped);
    const std::vector<std::uint8_t> wallAndBox = Render(renderList);
    const auto sparksPart = [](const std::vector<std::uint8_t>& p) { return Light(p, 0, 0, 140, 130); };
    const auto trailPart = [](const std::vector<std::uint8_t>& p) { return Light(p, 230, 20, 310, 140); };
    EXPECT_GT(sparksPart(pixels), 1.2 * sparksPart(withoutSparks));
    EXPECT_EQ(trailPart(pixels), trailPart(withoutSparks));
    EXPECT_GT(trailPart(withoutSparks), 1.2 * trailPart(wallAndBox));
}

// The sample configuration builds every pool with its count from definitions whose meshes, materials and
// particle systems all load; a glide ribbon spawned to follow a moving transform lays its trail, and
// spawned sparks burst.
TEST_F(ParticleDraw, TheSamplePoolsBuildAndPlay)
{
    Kiv::ServiceRegistry::Clear();
    Kiv::ServiceRegistry::Register(std::make_unique<Kiv::MeshLibrary>());
    Kiv::MeshLibrary& library = *Kiv::ServiceRegistry::Get<Kiv::MeshLibrary>();
    library.LoadDefaults();
    Kiv::VFXManager manager;
    manager.LoadConfig();
    const std::pair<const char*, std::size_t> pools[] = {{"Sparks", 3},
                                                         {"CollectiblePickupVFX", 4},
                                                         {"LandDustVFX", 4},
                                                         {"SmallerWalkVFX", 6},
                                                         {"GlideRibbonVFX", 2},
                                                         {"AttackParticlesVFX", 2},
                                                         {"BiggerThrusterVFX", 1},
                                                         {"PodVFX", 2},
                                                         {"JumpVFX", 3},
                                                         {"WalkVFX", 4},
                                                         {"ThrusterVFX", 1},
                                                         {"ChargeAbilityVFX", 1},
                                                         {"StunnedVFX", 1},
                                                         {"HitVFX", 2}};
    EXPECT_EQ(manager.GetPools().size(), std::size(pools));
    for (const auto& [name, count] : pools)
    {
        const VFXPool* pool = manager.FindPool(name);
        ASSERT_NE(pool, nullptr) << name;
        EXPECT_EQ(pool->actors.size(), count) << name;
        const Kiv::VFXActor& actor = *pool->actors.front();
        EXPECT_NE(actor.GetParticleSystems()[0], nullptr) << name;
        for (const auto& group : actor.GetMeshGroups())
        {
            if (group != nullptr)
            {
                ASSERT_EQ(group->materials.size(), 1u) << name;
                EXPECT_NE(group->materials[0], library.GetMaterial("M_Default")) << name;
                EXPECT_NE(group->renderFlags, 0u) << name;
            }
        }
    }
    EXPECT_NE(manager.FindPool("PodVFX")->actors.front()->GetParticleSystems()[1], nullptr);

    // Every particle pool, spawned where gameplay spawns it, has particles out a third of a second later.
    Matrix feet;
    for (const auto& [name, count] : pools)
    {
        if (std::string_view(name) == "GlideRibbonVFX")
        {
            continue;  // a ribbon lays points only as it moves; below
        }
        Kiv::VFXActor* effect = manager.Spawn(name, &feet, nullptr, true);
        ASSERT_NE(effect, nullptr) << name;
        for (int frame = 0; frame < 20; ++frame)
        {
            manager.Update(1.0f / 60.0f);
        }
        EXPECT_GT(effect->GetParticleSystems()[0]->component->GetEmitter(0)->GetVertexCount(), 0u) << name;
        manager.ResetAll();
    }

    // The effects gameplay spawns and forgets (the flame's, the dust of a landing or a bonk, a jump's, a
    // hit's, a pickup's) end on their own within a few seconds: a looping one would burn on where it was
    // left, following the player, until its pool handed it out again.
    for (const char* name :
         {"AttackParticlesVFX", "LandDustVFX", "JumpVFX", "HitVFX", "CollectiblePickupVFX"})
    {
        Kiv::VFXActor* effect = manager.Spawn(name, &feet, nullptr, true);
        ASSERT_NE(effect, nullptr) << name;
        for (int frame = 0; frame < 300 && effect->IsActive(); ++frame)
        {
            manager.Update(1.0f / 60.0f);
        }
        EXPECT_FALSE(effect->IsActive()) << name << " still plays after five seconds";
        manager.ResetAll();
    }

    Matrix glider;
    Kiv::VFXActor* ribbon = manager.Spawn("GlideRibbonVFX", &glider, nullptr, true);
    Matrix spot;
    spot.SetPosition({0.0f, 50.0f, 0.0f});
    Kiv::VFXActor* sparks = manager.Spawn("Sparks", &spot, nullptr, false);
    ASSERT_NE(ribbon, nullptr);
    ASSERT_NE(sparks, nullptr);
    for (int i = 1; i <= 20; ++i)
    {
        glider.SetPosition({10.0f * static_cast<float>(i), 0.0f, 0.0f});
        manager.Update(1.0f / 60.0f);
    }
    const Emitter& trail = *ribbon->GetParticleSystems()[0]->component->GetEmitter(0);
    EXPECT_GT(trail.GetVertexCount(), 10u);
    EXPECT_NEAR(ribbon->transform.GetPosition().x, 200.0f, 1e-3f);
    const Emitter& burst = *sparks->GetParticleSystems()[0]->component->GetEmitter(0);
    EXPECT_GT(burst.GetVertexCount(), 20u);
    manager.ResetAll();
    EXPECT_EQ(burst.GetVertexCount(), 0u);
    Kiv::ServiceRegistry::Clear();
}

}  // namespace
