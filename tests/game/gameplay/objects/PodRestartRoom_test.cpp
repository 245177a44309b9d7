// Where a rescue puts the player back: the action level's solid pieces as its level file places them, each
// pod opened as the player's touch opens it (which places the player in front of it, the restart point from
// then on), and the real orbit camera turned round the player there, frame by frame in a real physics world.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "engine/assets/AssetRoots.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/world/Actor.h"
#include "engine/world/Scene.h"
#include "engine/world/level/LevelLoader.h"
#include "engine/world/level/LevelManager.h"
#include "game/gameplay/camera/CameraControllerComponent.h"
#include "game/gameplay/camera/CameraOrbitComponent.h"
#include "game/gameplay/objects/CrewmatePodComponent.h"
#include "game/gameplay/player/PhysXPlayerControllerComponent.h"
#include "game/progress/CheckpointManager.h"
#include "game/progress/CrewmateManager.h"
#include "tests/game/gameplay/GameplayFixture.h"

namespace
{
using GameTest::GameplayFixture;
using Vec3 = GameplayFixture::Vec3;

// Records of the level that move, fight, talk or leave it are not spawned; its ground, walls and landmarks
// are.
const char* const LeftOut[] = {"player",      "enemy", "crewmate",       "chest",
                               "collectible", "mover", "leveltransition"};

// Headings the camera is turned to round the player: every 22.5 degrees.
constexpr int Around = 16;

class PodRestartRoom : public GameplayFixture
{
protected:
    PodRestartRoom()
    {
        EXPECT_TRUE(LevelLoader::Get().LoadLevelList());
        Kiv::ServiceRegistry::Register(std::make_unique<Kiv::LevelManager>(), true);
        Kiv::ServiceRegistry::Register(std::make_unique<Kiv::CheckpointManager>(), true);
        Kiv::ServiceRegistry::Register(std::make_unique<Kiv::CrewmateManager>(), true);
    }

    void SpawnLevel(const std::string& level)
    {
        Kiv::ServiceRegistry::Get<Kiv::LevelManager>()->SetLevelIndex(
            Kiv::LevelManager::FindLevelIndex(level));
        Kiv::ServiceRegistry::Get<Kiv::CheckpointManager>()->BeginLevel(level);
        Kiv::ServiceRegistry::Get<Kiv::CheckpointManager>()->SetCurrentLevel(level);
        const std::string path = ResolveAssetPath("Levels/" + level + "/" + level + "_Level.json").string();
        Vec3 start;
        for (ActorRecord& record : LevelLoader::Get().LoadLevelFile(path, nullptr))
        {
            if (record.archetype == ActorArchetype::Player)
            {
                start = record.transform.GetPosition();
            }
            const bool leftOut = std::any_of(
                std::begin(LeftOut), std::end(LeftOut),
                [&record](const char* tag)
                { return std::find(record.tags.begin(), record.tags.end(), tag) != record.tags.end(); });
            if (leftOut || record.archetype == ActorArchetype::TextRenderActor || record.components.empty())
            {
                continue;
            }
            const std::string name = record.name;
            std::vector<ActorRecord> one;
            one.push_back(std::move(record));
            ASSERT_TRUE(LevelLoader::Get().SpawnLevelActors(one, scene, nullptr)) << name;
            if (name.starts_with("CrewmatePod"))
            {
                pods.emplace_back(name, scene->GetActors().back());
            }
        }
        SpawnPlayer(start);
        orbit = camera->GetComponent<CameraOrbitComponent>();
        Frames(10);
    }

    std::vector<std::pair<std::string, Actor*>> pods;
    CameraOrbitComponent* orbit = nullptr;
};

// Put back in front of either pod, whichever way the camera is turned round the player, it settles at its
// full distance and at the look input's pitch: nothing solid stands within its reach behind the player, so
// it neither comes in close nor rises over the player.
TEST_F(PodRestartRoom, TheCameraKeepsItsReachRoundThePlaceInFrontOfEachPod)
{
    ASSERT_NO_FATAL_FAILURE(SpawnLevel("lv02"));
    ASSERT_EQ(pods.size(), 2u);
    auto* checkpoints = Kiv::ServiceRegistry::Get<Kiv::CheckpointManager>();
    for (const auto& [name, pod] : pods)
    {
        SCOPED_TRACE(name);
        // The rescue places the player for its shot and makes that place the restart point.
        pod->GetComponent<CrewmatePodComponent>()->Activate();
        Frames(30);
        const Vec3 restart = checkpoints->GetCheckpointTransform().myMatrix.GetPosition();
        cameraController->SetMode(CameraMode::Orbit);
        for (int i = 0; i < Around; ++i)
        {
            const float yaw = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / Around;
            SCOPED_TRACE(testing::Message()
                         << "the camera looking toward " << 360.0f * i / Around << " degrees");
            controller->SetFootPosition(restart);
            orbit->SetYaw(yaw);
            orbit->ResetPitch();
            Frames(120);
            EXPECT_LT(std::hypot(CapsuleFoot().x - restart.x, CapsuleFoot().z - restart.z), 1.0f)
                << "standing at the restart point";
            const Vec3 eye = camera->transform.GetPosition();
            const float reach = (eye - orbit->GetLookPoint()).Length();
            EXPECT_GT(reach, orbit->myMaxDistance - 10.0f)
                << "the camera came in to " << reach << " at " << eye.x << " " << eye.y << " " << eye.z;
            const Vec3 forward = camera->transform.GetForward().GetNormalized();
            EXPECT_NEAR(std::asin(-forward.y), orbit->myPitch, 0.01f) << "the camera rose over the player";
        }
    }
}
}  // namespace
