#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/ServiceRegistry.h"
#include "engine/core/events/RiveEvents.h"
#include "engine/world/Actor.h"
#include "engine/world/CollisionInfo.h"
#include "engine/world/level/LevelLoader.h"
#include "engine/world/level/LevelManager.h"
#include "game/gameplay/ai/AIBehaviourCore.h"
#include "game/gameplay/camera/CameraControllerComponent.h"
#include "game/gameplay/objects/DeathzoneComponent.h"
#include "game/gameplay/player/PhysXPlayerControllerComponent.h"
#include "game/gameplay/player/PlayerStateComponent.h"
#include "game/progress/CheckpointManager.h"
#include "tests/engine/assets/animation/AnimationTestSupport.h"
#include "tests/game/gameplay/GameplayFixture.h"
#include "tests/game/gameplay/objects/LevelObjectsWorld.h"

namespace
{
using GameTest::GameplayFixture;
using LevelObjectsTest::Recorded;
using Vec3 = CommonUtilities::Vector3<float>;

// A level record at the position (engine axes), identity rotation.
std::string Record(const std::string& archetype, const Vec3& at, const std::string& tags,
                   const std::string& components)
{
    std::ostringstream text;
    text << R"({"Name": "Hazard", "Archetype": ")" << archetype
         << R"(", "Transform": [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, )" << at.z << ", " << at.x << ", " << at.y
         << R"(, 1], "Tags": )" << tags << R"(, "Components": )" << components << "}";
    return text.str();
}

class Hazards : public GameplayFixture
{
protected:
    Hazards()
    {
        Kiv::ServiceRegistry::Register(std::make_unique<Kiv::LevelManager>(), true);
        Kiv::ServiceRegistry::Register(std::make_unique<Kiv::CheckpointManager>(), true);
        levels = Kiv::ServiceRegistry::Get<Kiv::LevelManager>();
        EXPECT_TRUE(LevelLoader::Get().LoadLevelList());
        checkpoints = Kiv::ServiceRegistry::Get<Kiv::CheckpointManager>();
        levels->SetLevelIndex(Kiv::LevelManager::FindLevelIndex("lv02"));
    }

    // A kill volume 400 on a side centred at the position.
    Actor& AddDeathzone(const Vec3& at)
    {
        return SpawnActorJson(Record(
            "TriggerBox", at, R"(["deathzone"])",
            R"([{"Name": "Body", "TypeID": -1, "CustomType": "PhysX_C", "Properties": [)"
            R"({"Name": "ActorType", "Value": "Trigger"}, {"Name": "PhysicsGeometryType", "Value": "Box"},)"
            R"( {"Name": "BoxSize", "Value": {"x": 200, "y": 200, "z": 200}}]}])"));
    }

    // A restart transform at the position, facing +x.
    static Kiv::CheckpointManager::TransformRecord FacingX(const Vec3& at)
    {
        Kiv::CheckpointManager::TransformRecord record;
        record.myMatrix.SetRow(0, {0.0f, 0.0f, -1.0f, 0.0f});
        record.myMatrix.SetRow(2, {1.0f, 0.0f, 0.0f, 0.0f});
        record.myMatrix.SetPosition(at);
        return record;
    }

    Kiv::LevelManager* levels = nullptr;
    Kiv::CheckpointManager* checkpoints = nullptr;
};

// A fall into a kill volume: the circle closes from 1 s, and after 2 s the player stands at the checkpoint
// facing its forward axis with one health point less while the circle opens again.
TEST_F(Hazards, FallIntoAKillVolumeRespawnsAtTheCheckpointWithOneHealthLess)
{
    Recorded<RiveEvent::SetCircleTransition> circle;
    AddFloor(0.0f);
    AddDeathzone({0.0f, 0.0f, 2000.0f});
    SpawnPlayer({0.0f, 0.0f, 0.0f});
    checkpoints->SetCurrentTransform(FacingX({500.0f, 0.0f, -300.0f}));
    Frames(3);
    const int health = state->GetCurrent().health;
    controller->SetFootPosition({0.0f, 0.0f, 2000.0f});

    struct Row
    {
        int frame;
        bool closing;
        bool respawned;
    };
    int frame = 0;
    for (const Row& row :
         {Row{55, false, false}, Row{65, true, false}, Row{118, true, false}, Row{125, true, true}})
    {
        Frames(row.frame - frame);
        frame = row.frame;
        SCOPED_TRACE(row.frame);
        bool closing = false;
        for (const auto& event : circle.seen)
        {
            closing = closing || event.myValue;
        }
        EXPECT_EQ(closing, row.closing);
        const Vec3 at = player->transform.GetPosition();
        EXPECT_EQ(std::hypot(at.x - 500.0f, at.z + 300.0f) < 1.0f, row.respawned);
        EXPECT_EQ(state->GetCurrent().health, row.respawned ? health - 1 : health);
    }
    ASSERT_FALSE(circle.seen.empty());
    EXPECT_FALSE(circle.seen.back().myValue) << "the circle opens at the respawn";
    EXPECT_GT(player->transform.GetForward().x, 0.99f);
}

// In the hub, once a hub checkpoint is reached, a fall respawns at the hub transform; elsewhere, or before,
// at the current checkpoint.
TEST_F(Hazards, HubFallRespawnsAtTheHubTransformOnceAHubCheckpointIsReached)
{
    struct Case
    {
        const char* level;
        bool reached;
        bool atHub;
    };
    AddFloor(0.0f);
    Actor& zone = AddDeathzone({0.0f, 0.0f, 3000.0f});
    SpawnPlayer({0.0f, 0.0f, 0.0f});
    auto* deathzone = zone.GetComponent<DeathzoneComponent>();
    for (const Case& c : {Case{"lvhub", true, true}, Case{"lvhub", false, false}, Case{"lv02", true, false}})
    {
        SCOPED_TRACE(testing::Message() << c.level << " " << c.reached);
        levels->SetLevelIndex(Kiv::LevelManager::FindLevelIndex(c.level));
        checkpoints->Reset();
        if (c.reached)
        {
            checkpoints->SetCheckpoint(c.level, 1, FacingX({-700.0f, 0.0f, 100.0f}));
        }
        checkpoints->SetCurrentTransform(FacingX({700.0f, 0.0f, 100.0f}));
        const Vec3 hub = checkpoints->GetHubTransform().myMatrix.GetPosition();
        ASSERT_EQ(levels->GetCurrentLevelName(), c.level);
        ASSERT_EQ(checkpoints->GetCheckpointIndex(c.level) != 0, c.reached);
        deathzone->BeginRespawn();
        Frames(125);
        const Vec3 expected = c.atHub ? hub : Vec3{700.0f, 0.0f, 100.0f};
        const Vec3 at = player->transform.GetPosition();
        EXPECT_NEAR(at.x, expected.x, 1.0f);
        EXPECT_NEAR(at.z, expected.z, 1.0f);
        if (c.atHub)
        {
            EXPECT_NE(hub, (Vec3{700.0f, 0.0f, 100.0f}));
        }
        state->current.health = PlayerStateRecord::FullHealth;
    }
}

// A level's kill volumes meet round its edges, and a fall can go on from one into another: into two at
// once, or into a second one a second after the first (before the circle closes) or just before the respawn.
// The fall makes one respawn, 2 s after it met the first, with one fall sound and one health point less; an
// enemy that meets the second volume meanwhile is defeated at once.
TEST_F(Hazards, AFallIntoSeveralKillVolumesRespawnsOnce)
{
    struct Case
    {
        const char* what;
        Vec3 first;       // where the player is put at frame 0
        Vec3 second;      // and then
        int secondFrame;  // at this frame
    };
    // Two volumes 400 on a side: the first over z 1800-2200, the second over z 2100-2500.
    const Vec3 inFirst{0.0f, 0.0f, 1850.0f};
    const Vec3 inBoth{0.0f, 0.0f, 2150.0f};
    const Vec3 inSecond{0.0f, 0.0f, 2450.0f};
    AddFloor(0.0f);
    Actor& first = AddDeathzone({0.0f, 0.0f, 2000.0f});
    Actor& second = AddDeathzone({0.0f, 0.0f, 2300.0f});
    SpawnPlayer({0.0f, 0.0f, 0.0f});
    checkpoints->SetCurrentTransform(FacingX({500.0f, 0.0f, -300.0f}));
    for (const Case& c :
         {Case{"into both at once", inBoth, inBoth, 0}, Case{"a second later", inFirst, inSecond, 60},
          Case{"just before the respawn", inFirst, inSecond, 110}})
    {
        SCOPED_TRACE(c.what);
        controller->SetFootPosition({0.0f, 0.0f, 0.0f});
        Frames(10);
        state->current.health = PlayerStateRecord::FullHealth;
        const int health = state->GetCurrent().health;
        Recorded<RiveEvent::SetCircleTransition> circle;
        TakeSounds();
        controller->SetFootPosition(c.first);
        // Out of the player's way: its contact is handed to the volume as the physics would.
        Actor& enemy = AddBox({-2000.0f, 50.0f, c.second.z + 10.0f * static_cast<float>(c.secondFrame)},
                              {50.0f, 50.0f, 50.0f}, {"enemy"});
        auto* brain = enemy.AddComponent<AIBehaviourCore>();
        int respawnedAt = -1;
        for (int frame = 0; frame < 240; ++frame)
        {
            if (frame == c.secondFrame)
            {
                controller->SetFootPosition(c.second);
                CollisionInfo touch;
                touch.other = &enemy;
                second.GetComponent<DeathzoneComponent>()->OnCollisionEnter(touch);
                EXPECT_TRUE(brain->IsDead()) << "the enemy is defeated at once";
            }
            Frame();
            const Vec3 at = player->transform.GetPosition();
            if (respawnedAt < 0 && std::hypot(at.x - 500.0f, at.z + 300.0f) < 1.0f)
            {
                respawnedAt = frame;
            }
        }
        // 2 s after the first contact (made in the first frame's physics step).
        EXPECT_GE(respawnedAt, 119);
        EXPECT_LE(respawnedAt, 122);
        EXPECT_EQ(state->GetCurrent().health, health - 1);
        int opened = 0;
        for (const auto& event : circle.seen)
        {
            opened += event.myValue ? 0 : 1;
        }
        EXPECT_EQ(opened, 1) << "one respawn";
        const std::vector<std::uint32_t> sounds = TakeSounds();
        EXPECT_EQ(std::count(sounds.begin(), sounds.end(), DeathzoneComponent::FallSound), 1);
        EXPECT_FALSE(first.GetComponent<DeathzoneComponent>()->respawning);
        EXPECT_FALSE(second.GetComponent<DeathzoneComponent>()->respawning);
    }
}

// An enemy that touches a kill volume dies where it is (no knock-back), and the log says what defeated it;
// other actors leave it alone.
TEST_F(Hazards, AKillVolumeDefeatsAnEnemyThatTouchesIt)
{
    Actor& zone = AddDeathzone({0.0f, -2000.0f, 0.0f});
    Actor& enemy = AddBox({0.0f, -2000.0f, 0.0f}, {50.0f, 50.0f, 50.0f}, {"enemy"});
    Actor& crate = AddBox({0.0f, -2000.0f, 0.0f}, {50.0f, 50.0f, 50.0f}, {"chest"});
    auto* brain = enemy.AddComponent<AIBehaviourCore>();
    auto* crateBrain = crate.AddComponent<AIBehaviourCore>();
    auto* deathzone = zone.GetComponent<DeathzoneComponent>();
    ASSERT_NE(deathzone, nullptr);

    CollisionInfo touch;
    touch.other = &crate;
    deathzone->OnCollisionEnter(touch);
    EXPECT_FALSE(crateBrain->IsDead());
    EXPECT_FALSE(deathzone->respawning);

    const AnimationTest::LogCapture log;
    touch.other = &enemy;
    deathzone->OnCollisionEnter(touch);
    EXPECT_TRUE(brain->IsDead());
    EXPECT_FALSE(deathzone->respawning);
    EXPECT_NE(log.Text().find("Enemy defeated in a kill volume\n"), std::string::npos) << log.Text();
}

// A spike hurts a player within 100 of it while it is in view: once, then again each time the damage
// window ends. Out of view its update does not run and it hurts nobody.
TEST_F(Hazards, SpikeHurtsOnlyWhileInView)
{
    struct Case
    {
        bool inView;
        int healthAfterOneSecond;
        int healthLater;
    };
    AddFloor(0.0f);
    SpawnPlayer({0.0f, 0.0f, 0.0f});
    for (const Case& c : {Case{false, 4, 4}, Case{true, 3, 2}})
    {
        SCOPED_TRACE(c.inView);
        state->current.health = PlayerStateRecord::FullHealth;
        Frames(120);  // any earlier damage window has ended
        if (!c.inView)
        {
            // The camera stands 2000 behind the spike, looking away from it.
            cameraController->SetMode(CameraMode::Free);
            camera->transform = CommonUtilities::Matrix4x4<float>::CreateRotationAroundY(3.1415927f);
            camera->transform.SetPosition({0.0f, 200.0f, -2000.0f});
        }
        else
        {
            cameraController->SetMode(CameraMode::Orbit);
        }
        Actor& spike = SpawnActorJson(
            Record("StaticMeshActor", {0.0f, 50.0f, 60.0f}, R"(["spike"])",
                   R"([{"Name": "Mesh", "TypeID": 1, "Mesh": "Cube", )"
                   R"("ContentPath": "/Engine/BasicShapes/Cube", "Materials": ["M_Default"]}])"));
        controller->SetFootPosition({0.0f, 0.0f, 0.0f});
        Frames(30);
        EXPECT_EQ(state->GetCurrent().health, c.healthAfterOneSecond);
        // The hit knocks the player away; back on the spike after the damage window, it hurts again.
        Frames(45);
        controller->SetFootPosition({0.0f, 0.0f, 0.0f});
        Frames(15);
        EXPECT_EQ(state->GetCurrent().health, c.healthLater);
        spike.SetActive(false);
    }
}
}  // namespace
