#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <string>

#include "GameTestSupport.h"
#include "engine/assets/MeshLibrary.h"
#include "engine/assets/animation/AnimatorComponent.h"
#include "engine/core/Engine.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/core/event/Event.h"
#include "engine/core/events/GameEvents.h"
#include "engine/render/FrameConstants.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/Light.h"
#include "engine/render/LightData.h"
#include "engine/render/RenderItem.h"
#include "engine/render/vfx/VFXManager.h"
#include "engine/world/Actor.h"
#include "engine/world/Scene.h"
#include "engine/world/components/LightComponent.h"
#include "engine/world/components/MeshComponent.h"
#include "engine/world/components/ParticleSystemComponent.h"
#include "engine/world/level/ComponentRecords.h"
#include "engine/world/level/LevelManager.h"
#include "engine/world/physics/PhysicsInterface.h"
#include "engine/world/physics/RigidActorDesc.h"
#include "game/Game.h"
#include "game/gameplay/ai/AIBehaviourCore.h"
#include "game/gameplay/camera/CameraOrbitComponent.h"
#include "game/gameplay/camera/CameraRig.h"
#include "game/gameplay/camera/CameraSeeThrough.h"
#include "game/gameplay/objects/ChestComponent.h"
#include "game/gameplay/player/PlayerStateComponent.h"

namespace
{
using Vec3 = CommonUtilities::Vector3<float>;

// A level list whose menu backdrop is empty: what the tests place is all the scene holds.
struct EmptyMenuLevel
{
    EmptyMenuLevel()
    {
        folder.WriteLevelList({"lvmenu"});
        folder.WriteLevel("lvmenu", "");
    }
    GameTest::LevelFolder folder;
};

// The game started on an empty menu backdrop, running, with its camera at the origin looking along +z;
// actors are placed into its scene by hand.
class SceneSubmission : public testing::Test
{
protected:
    SceneSubmission() : services(levels.folder.Root()) {}

    void SetUp() override
    {
        ASSERT_TRUE(game.Init());
        game.SetPaused(false);
        game.cameraActor->transform = CommonUtilities::Matrix4x4<float>();
        cube = Kiv::ServiceRegistry::Get<Kiv::MeshLibrary>()->GetMesh("Cube");
        ASSERT_NE(cube, nullptr);
    }

    Actor* Place(const Vec3& position, bool isStatic, const std::vector<std::string>& tags = {},
                 bool mesh = true)
    {
        auto* actor = new Actor();
        actor->transform.SetPosition(position);
        actor->isStatic = isStatic;
        for (const std::string& tag : tags)
        {
            actor->AddTag(tag);
            game.GetScene()->AddActorToTag(tag, actor);
        }
        actor->EmplaceComponent<MeshComponent>(mesh ? cube : std::shared_ptr<Mesh>());
        game.GetScene()->AddActor(actor);
        return actor;
    }

    // A frame that updates the world and draws the scene (never the program's first frame).
    void DrawnFrame()
    {
        if (Kiv::Engine::GetTimer() == nullptr || Kiv::Engine::GetTimer()->GetFrameCount() == 0)
        {
            services.RunFrame(game);
        }
        services.RunFrame(game);
    }

    std::vector<std::int32_t> SubmittedIds() const
    {
        const RenderList& list = game.GetFrameRenderList();
        std::vector<std::int32_t> ids;
        for (std::uint32_t i = 0; i < list.entryCount; ++i)
        {
            ids.push_back(list.entries[i].objectId);
        }
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    const RenderEntry* EntryOf(const Actor* actor) const
    {
        const RenderList& list = game.GetFrameRenderList();
        for (std::uint32_t i = 0; i < list.entryCount; ++i)
        {
            if (list.entries[i].objectId == actor->id)
            {
                return &list.entries[i];
            }
        }
        return nullptr;
    }

    EmptyMenuLevel levels;
    GameTest::EngineServices services;
    Game game;
    std::shared_ptr<Mesh> cube;
};

TEST_F(SceneSubmission, EachVisibleActorOnceAndOutOfViewMovingMeshesLeftOut)
{
    Scene& scene = *game.GetScene();
    scene.BuildOctree({100000, 100000, 100000}, {0, 0, 0});
    Actor* wall = Place({0, 0, 800}, true);
    scene.AddToOctree(wall, {0, 0, 800}, {100, 100, 100});
    scene.AddToOctree(wall, {0, 0, 800}, {100, 100, 100});  // stored twice, listed once
    Actor* mover = Place({100, 0, 900}, false);
    // Enemies are always handed on by the scene update; out of view they are left out unless "dontcull".
    Actor* hiddenEnemy = Place({0, 0, -30000}, false, {"enemy"});
    Actor* keptEnemy = Place({0, 0, -30000}, false, {"enemy", "dontcull"});
    Actor* asleep = Place({0, 0, 900}, false);
    asleep->SetActive(false);
    Actor* invisible = Place({0, 0, 900}, false);
    invisible->visible = 0;
    Actor* empty = Place({0, 0, 900}, false, {}, false);  // a mesh component without a mesh still counts
    Actor* staticOutsideOctree = Place({0, 0, 900}, true);

    DrawnFrame();
    std::vector<std::int32_t> expected = {wall->id, mover->id, keptEnemy->id, empty->id};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(SubmittedIds(), expected);
    EXPECT_EQ(EntryOf(hiddenEnemy), nullptr);
    EXPECT_EQ(EntryOf(asleep), nullptr);
    EXPECT_EQ(EntryOf(invisible), nullptr);
    EXPECT_EQ(EntryOf(staticOutsideOctree), nullptr) << "static meshes come from the octree only";
    ASSERT_NE(EntryOf(empty), nullptr);
    EXPECT_EQ(EntryOf(empty)->mesh, nullptr);
    const RenderEntry* entry = EntryOf(mover);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->mesh, cube.get());
    EXPECT_EQ(entry->worldTransform, mover->transform);
    EXPECT_EQ(entry->materials, &mover->GetComponent<MeshComponent>()->GetMaterials());
    EXPECT_EQ(entry->batchKeys, &mover->GetComponent<MeshComponent>()->renderKeys);
    EXPECT_EQ(entry->objectParameter, 1.0f);
    EXPECT_FALSE(entry->effectActive);
    // The renderer queued what it was given.
    EXPECT_FALSE(GraphicsEngine::GetInstance().GetDeferredQueue().empty());
}

TEST_F(SceneSubmission, FadingChestsAndThePlayersHealth)
{
    Actor* player = Place({0, 0, 700}, false, {"player"});
    player->AddComponent<PlayerStateComponent>()->current.health = 3;
    struct Case
    {
        bool fading;
        float timer;
        float fade;
    };
    const std::vector<Case> cases = {{false, 2.0f, 1.0f},
                                     {true, 0.0f, 1.0f},
                                     {true, -1.0f, 0.75f},
                                     {true, -4.0f, 0.0f},
                                     {true, -6.0f, -0.5f}};
    std::vector<Actor*> chests;
    for (const Case& c : cases)
    {
        Actor* chest = Place({0, 0, 800}, false);
        auto* component = chest->AddComponent<ChestComponent>();
        component->fading = c.fading;
        component->fadeTimer = c.timer;
        chests.push_back(chest);
    }
    DrawnFrame();
    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        const RenderEntry* entry = EntryOf(chests[i]);
        ASSERT_NE(entry, nullptr) << i;
        EXPECT_FLOAT_EQ(entry->objectParameter, cases[i].fade) << i;
    }
    EXPECT_EQ(game.GetFrameRenderList().health, 3.0f);
    EXPECT_EQ(game.GetFrameRenderList().playerObjectId, 0);
}

// An enemy draws with the fade of its death timer: whole while it lives, gone four seconds into its death,
// below zero after that.
TEST_F(SceneSubmission, DyingEnemiesFadeWithTheirDeathTimer)
{
    const std::vector<std::pair<float, float>> cases = {
        {0.0f, 1.0f}, {1.0f, 0.75f}, {4.0f, 0.0f}, {4.8f, -0.2f}};
    std::vector<Actor*> enemies;
    for (const auto& [timer, fade] : cases)
    {
        Actor* enemy = Place({0, 0, 800}, false);
        enemy->AddComponent<AIBehaviourCore>()->deathTimer = timer;
        enemies.push_back(enemy);
    }
    DrawnFrame();
    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        const RenderEntry* entry = EntryOf(enemies[i]);
        ASSERT_NE(entry, nullptr) << i;
        EXPECT_FLOAT_EQ(entry->objectParameter, cases[i].second) << i;
    }
}

// Lights come from the light components of the actors drawn: directional lights first, then the nearest to
// the player, eight at most; particle systems of the drawn actors are handed on; an animated actor is drawn
// skinned with its animator's palette.
TEST_F(SceneSubmission, LightsParticlesAndPalettesOfTheDrawnActors)
{
    Actor* player = Place({0, 0, 700}, false, {"player"});
    const auto addLight = [this](const Vec3& position, ComponentRecordKind kind)
    {
        auto* actor = new Actor();
        actor->transform.SetPosition(position);
        actor->isStatic = false;
        LightComponentRecord record;
        record.kind = kind;
        record.color = {1.0f, 1.0f, 1.0f, 1.0f};
        record.intensity = 1.0f;
        record.attenuationRadius = 500.0f;
        record.transform = actor->transform;
        actor->AddComponent<LightComponent>()->Init(record);
        game.GetScene()->AddActor(actor);
        return actor->GetComponent<LightComponent>()->GetLight();
    };
    // Twelve point lights, in no order of distance from the player; the directional light is the farthest.
    std::vector<std::pair<float, Light*>> points;
    for (int i : {7, 2, 11, 0, 5, 9, 3, 10, 1, 6, 8, 4})
    {
        const float distance = 100.0f + static_cast<float>(i) * 50.0f;
        points.emplace_back(distance, addLight({distance, 0, 700}, PointLightKind));
    }
    Light* sun = addLight({0, 90000, 700}, DirectionalLightKind);
    Actor* hiddenLamp = Place({0, 0, -30000}, false);  // its mesh is out of view: its light is left out
    LightComponentRecord lampRecord;
    lampRecord.kind = PointLightKind;
    hiddenLamp->AddComponent<LightComponent>()->Init(lampRecord);

    auto* sparks = new Actor();
    sparks->isStatic = false;
    auto* particles = sparks->AddComponent<ParticleSystemComponent>();
    game.GetScene()->AddActor(sparks);
    Actor* walker = Place({0, 0, 800}, false);
    auto* animator = walker->AddComponent<Kiv::AnimatorComponent>();

    DrawnFrame();
    const RenderList& list = game.GetFrameRenderList();
    std::sort(points.begin(), points.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Light*> expected = {sun};
    for (std::size_t i = 0; i + 1 < Game::MaxFrameLights; ++i)
    {
        expected.push_back(points[i].second);
    }
    EXPECT_EQ(list.lights, expected);
    EXPECT_EQ(list.particleSystems, std::vector<EmitterOwner*>{particles});
    const RenderEntry* walking = EntryOf(walker);
    ASSERT_NE(walking, nullptr);
    EXPECT_TRUE(walking->skinned);
    EXPECT_EQ(walking->skinningPalette, animator->GetBoneTransforms().data());
    const RenderEntry* standing = EntryOf(player);
    ASSERT_NE(standing, nullptr);
    EXPECT_FALSE(standing->skinned);
    EXPECT_EQ(standing->skinningPalette, nullptr);
}

// A playing effect adds its mesh groups as effect entries placed by the effect, and its particle systems;
// a new level stops every effect.
TEST_F(SceneSubmission, PlayingEffectsAddTheirMeshGroupsAndParticleSystems)
{
    auto* effects = Kiv::ServiceRegistry::Get<Kiv::VFXManager>();
    ASSERT_NE(effects, nullptr);
    const CommonUtilities::Matrix4x4<float> at =
        CommonUtilities::Matrix4x4<float>::CreateTranslation({100, 0, 800});
    Kiv::VFXActor* pickup = effects->Spawn("CollectiblePickupVFX", &at, nullptr, false);
    ASSERT_NE(pickup, nullptr);
    DrawnFrame();  // the effect's clock starts: its mesh group shows from the next update
    DrawnFrame();
    const std::shared_ptr<Kiv::MeshVFXEntry>& group = pickup->GetMeshGroups()[0];
    ASSERT_NE(group, nullptr);
    ASSERT_TRUE(group->visible);
    EXPECT_GT(group->progress, 0.0f);
    const RenderEntry* entry = nullptr;
    const RenderList& list = game.GetFrameRenderList();
    for (std::uint32_t i = 0; i < list.entryCount; ++i)
    {
        if (list.entries[i].effectActive)
        {
            EXPECT_EQ(entry, nullptr) << "one mesh group, one effect entry";
            entry = &list.entries[i];
        }
    }
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->mesh, group->mesh.get());
    EXPECT_EQ(entry->materials, &group->materials);
    EXPECT_EQ(entry->objectId, pickup->id);
    EXPECT_EQ(entry->worldTransform, group->localTransform * pickup->transform);
    EXPECT_FLOAT_EQ(entry->worldTransform.GetPosition().y, 40.0f) << "the group sits 40 above the effect";
    EXPECT_FLOAT_EQ(entry->worldTransform.GetPosition().z, 800.0f);
    EXPECT_EQ(entry->effectValueA, group->progress);
    EXPECT_FALSE(entry->skinned);
    const ParticleSystemComponent* sparks = pickup->GetParticleSystems()[0]->component.get();
    EXPECT_NE(std::find(list.particleSystems.begin(), list.particleSystems.end(), sparks),
              list.particleSystems.end());

    game.ResetLevel();
    EXPECT_TRUE(effects->GetActive().empty());
}

// The orbit camera following a player sees it through a thin post that stands between them: the post's
// entry carries the screen door the camera draws it with, from the pattern's other end (which the player's
// own fade leaves), and the renderer draws it on its own with that opacity; a wide wall beside them, out of
// the way, stays whole.
TEST_F(SceneSubmission, ThinThingsBetweenTheCameraAndThePlayerAreDrawnSeeThrough)
{
    Scene& scene = *game.GetScene();
    scene.BuildOctree({100000, 100000, 100000}, {0, 0, 0});
    Actor* player = Place({0, 0, 1000}, false, {"player"});
    auto addBody = [&](const Vec3& at, const Vec3& halfExtents)
    {
        Actor* thing = Place(at, true);
        scene.AddToOctree(thing, at, halfExtents);
        Kiv::RigidActorDesc body;
        body.pose = CommonUtilities::Matrix4x4<float>::CreateTranslation(at);
        body.boxHalfExtents = halfExtents;
        body.owner = thing;
        EXPECT_NE(Kiv::ServiceRegistry::Get<Kiv::PhysicsInterface>()->CreateRigidActor(body), nullptr);
        return thing;
    };
    Actor* post = addBody({0, 300, 600}, {20, 300, 20});
    Actor* wall = addBody({900, 300, 600}, {400, 300, 40});
    Actor& camera = *game.cameraActor;
    CameraRig::AddCameraComponents(camera);
    CameraRig::FollowPlayer(camera, *player, 1.0f);
    CameraRig::AddCollisionSweep(camera, player);
    camera.GetComponent<CameraOrbitComponent>()->SetYaw(0.0f);  // behind the player, the post between

    for (int frame = 0; frame < 30; ++frame)
    {
        DrawnFrame();
    }
    ASSERT_NE(EntryOf(post), nullptr);
    ASSERT_NE(EntryOf(wall), nullptr);
    EXPECT_FLOAT_EQ(EntryOf(post)->screenDoorOpacity, CameraSeeThrough::Opacity);
    EXPECT_TRUE(EntryOf(post)->screenDoorReversed);
    EXPECT_EQ(EntryOf(wall)->screenDoorOpacity, 1.0f);
    std::size_t postItems = 0;
    for (const RenderItem& item : GraphicsEngine::GetInstance().GetDeferredQueue())
    {
        if (item.objectId == post->id)
        {
            ++postItems;
            EXPECT_FLOAT_EQ(item.screenDoorOpacity, CameraSeeThrough::Opacity);
            EXPECT_TRUE(item.screenDoorReversed);
            EXPECT_EQ(item.instanceTransforms.size(), 1u);
        }
    }
    EXPECT_GT(postItems, 0u);
}

TEST_F(SceneSubmission, TheTableStopsAtItsSize)
{
    for (std::uint32_t i = 0; i < Game::MaxRenderEntries + 20; ++i)
    {
        Place({static_cast<float>(i % 50) * 10.0f, 0, 800}, false);
    }
    DrawnFrame();
    EXPECT_EQ(game.GetFrameRenderList().entryCount, Game::MaxRenderEntries);
    DrawnFrame();
    EXPECT_EQ(game.GetFrameRenderList().entryCount, Game::MaxRenderEntries);
}

TEST_F(SceneSubmission, TheBakeTakesStaticAndDontCullMeshesOnly)
{
    Actor* ground = Place({0, -100, 0}, true);
    Actor* crate = Place({500, 0, 0}, false);
    Actor* kept = Place({-500, 0, 0}, false, {"dontcull"});
    Actor* navigation = Place({0, 0, 0}, true, {"navmesh"});
    Actor* asleep = Place({0, 0, 0}, true);
    asleep->SetActive(false);
    Place({0, 0, 0}, true, {}, false);  // no mesh
    game.levelPrepared = false;
    services.RunFrame(game);
    ASSERT_TRUE(game.levelPrepared);
    const RenderList& bake = game.GetBakeRenderList();
    std::set<std::int32_t> ids;
    for (std::uint32_t i = 0; i < bake.entryCount; ++i)
    {
        ids.insert(bake.entries[i].objectId);
    }
    EXPECT_TRUE(ids.count(ground->id));
    EXPECT_TRUE(ids.count(kept->id));
    EXPECT_FALSE(ids.count(crate->id));
    EXPECT_FALSE(ids.count(navigation->id));
    EXPECT_FALSE(ids.count(asleep->id));
    EXPECT_TRUE(bake.lights.empty()) << "the menu backdrop of these tests has no sun";
}
}  // namespace

namespace
{
std::string LightJson(const std::string& name, int kind, float x, const std::string& colour)
{
    const std::string archetype = kind == 5 ? "DirectionalLight" : "PointLight";
    return R"({"Name": ")" + name + R"(", "Archetype": ")" + archetype +
           R"(", "Transform": [0.7071,0,-0.7071,0, 0,1,0,0, )" + R"(0.7071,0,0.7071,0, 0,)" +
           std::to_string(x) + R"(,3000,1], "Tags": [], "Components": [{"Name": )" +
           R"("Light", "TypeID": )" + std::to_string(kind) + R"(, "Color": [)" + colour +
           R"(], "Intensity": 2.0, "AttenuationRadius": 800.0}]})";
}

// The sun is the level's first directional light in scene order (a point light before it does not count);
// it follows the player 5000 behind along its own direction, and the static shadows are baked with it as
// the one light. A level without a directional light bakes without light.
TEST(SunLight, TheFirstDirectionalLightFollowsThePlayerAndLightsTheBake)
{
    GameTest::LevelFolder folder;
    folder.WriteLevelList({"lvmenu", "lvhub"});
    folder.WriteLevel("lvmenu", LightJson("Lamp", 3, 0, "1,1,1,1") + "," +
                                    LightJson("Sun", 5, 100, "0.9,0.5,0.25,1") + "," +
                                    LightJson("Moon", 5, 200, "0.2,0.2,0.6,1") + "," +
                                    GameTest::ActorJson("Player", "Player", 300, 0, 200, {"player"}));
    folder.WriteLevel("lvhub", LightJson("Lamp", 3, 0, "1,1,1,1"));
    GameTest::EngineServices services(folder.Root());
    Game game;
    ASSERT_TRUE(game.Init());
    ASSERT_NE(game.sunLightActor, nullptr);
    ASSERT_NE(game.playerActor, nullptr);
    auto* light = game.sunLightActor->GetComponent<LightComponent>();
    ASSERT_NE(light, nullptr);
    LightData data;
    light->GetLight()->GetLightData(data);
    EXPECT_FLOAT_EQ(data.colour[2] / data.colour[0], 0.25f / 0.9f) << "the first directional light";
    EXPECT_TRUE(light->IsFollowing());
    EXPECT_NEAR(light->GetFollowOffset().Length(), Game::SunDistance, 0.5f);

    services.RunFrame(game);
    ASSERT_TRUE(game.levelPrepared);
    EXPECT_EQ(game.GetBakeRenderList().lights, std::vector<Light*>{light->GetLight()});
    const BakedShadowRecord& baked = GraphicsEngine::GetInstance().GetBakedShadowRecord();
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ(baked.lightColour[i], data.colour[i]) << "baked with the sun";
    }
    // It keeps its place behind the player wherever the player goes.
    game.playerActor->transform.SetPosition({1000.0f, 0.0f, -2000.0f});
    light->UpdateLight();
    const CommonUtilities::Vector3<float> fromPlayer =
        light->GetLight()->GetTransform().GetPosition() - game.playerActor->transform.GetPosition();
    EXPECT_NEAR((fromPlayer - light->GetFollowOffset()).Length(), 0.0f, 0.5f);

    // The hub of this list has only a point light.
    Kiv::Event::Dispatch(GameEvent::RequestBeginLoadLevel{1, GameEvent::NoLevel, false});
    services.RunFrame(game);  // starts the load
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!(game.IsRunning() && game.levelPrepared &&
             Kiv::ServiceRegistry::Get<Kiv::LevelManager>()->GetCurrentLevelIndex() == 1) &&
           std::chrono::steady_clock::now() < giveUp)
    {
        services.RunFrame(game);
    }
    ASSERT_TRUE(game.levelPrepared);
    EXPECT_EQ(game.sunLightActor, nullptr);
    EXPECT_TRUE(game.GetBakeRenderList().lights.empty());
}
}  // namespace
