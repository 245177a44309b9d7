#include <gtest/gtest.h>

#include <cmath>
#include <typeindex>
#include <vector>

#include "GameTestSupport.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/core/event/Event.h"
#include "engine/core/events/EngineInputEvents.h"
#include "engine/core/events/GameEvents.h"
#include "engine/render/rive/RiveScene.h"
#include "engine/render/rive/RiveValues.h"
#include "engine/render/rive/RiveViewModelHandle.h"
#include "engine/world/Actor.h"
#include "engine/world/Scene.h"
#include "engine/world/components/CameraComponent.h"
#include "engine/world/level/LevelManager.h"
#include "game/Game.h"
#include "game/gameplay/camera/CameraAssistComponent.h"
#include "game/gameplay/camera/CameraCinematicComponent.h"
#include "game/gameplay/camera/CameraCollisionComponent.h"
#include "game/gameplay/camera/CameraControllerComponent.h"
#include "game/gameplay/camera/CameraFollowComponent.h"
#include "game/gameplay/camera/CameraFreeComponent.h"
#include "game/gameplay/camera/CameraOrbitComponent.h"
#include "game/gameplay/camera/CameraSeeThrough.h"
#include "tests/support/EstimateBounds.h"

namespace
{
using Vec3 = CommonUtilities::Vector3<float>;
constexpr std::int32_t Hub = 1;

std::vector<std::type_index> ComponentTypes(const Actor& actor)
{
    std::vector<std::type_index> types;
    for (const auto& component : actor.GetComponents())
    {
        types.emplace_back(typeid(*component));
    }
    return types;
}

// The game with the hub's set-up run on this thread over a scene holding a player at the position, facing
// along +x.
class CameraRig : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(game.Init()); }

    void LoadHubWithPlayer(bool playIntroCinematic, float mouseSensitivity = 0.4f)
    {
        Kiv::LevelManager& levels = *Kiv::ServiceRegistry::Get<Kiv::LevelManager>();
        levels.SetLevelIndex(Hub);
        game.ResetLevel();
        player = new Actor();
        player->transform = CommonUtilities::Matrix4x4<float>::CreateRotationAroundY(1.5707964f);
        player->transform.SetPosition(playerAt);
        player->AddTag("player");
        game.GetScene()->AddActor(player);
        game.GetScene()->AddActorToTag("player", player);
        LevelLoadRequest request;
        request.levelName = levels.GetCurrentLevelName();
        request.levelIndex = Hub;
        request.leavingLevelName = "lvmenu";
        request.playIntroCinematic = playIntroCinematic;
        request.mouseSensitivity = mouseSensitivity;
        game.LoadLevel(request);
        game.SetPaused(false);
    }

    float DistanceToLookPoint() const
    {
        return (player->transform.GetPosition() + Vec3{0.0f, 190.0f, 0.0f} -
                game.cameraActor->transform.GetPosition())
            .Length();
    }

    GameTest::EngineServices services{GameTest::EngineServices::Renderer::DeviceOnly};
    Game game;
    Actor* player = nullptr;
    Vec3 playerAt{1200.0f, 50.0f, -400.0f};
};

// The rig's components in the set-up's order, the orbit camera on the player, and the camera behind the
// player once frames run.
TEST_F(CameraRig, TheHubsCameraOrbitsThePlayer)
{
    LoadHubWithPlayer(false);
    ASSERT_EQ(game.playerActor, player);
    Actor& camera = *game.cameraActor;
    const std::vector<std::type_index> expected = {
        typeid(CameraComponent),       typeid(CameraControllerComponent), typeid(CameraOrbitComponent),
        typeid(CameraFollowComponent), typeid(CameraFreeComponent),       typeid(CameraCinematicComponent),
        typeid(CameraAssistComponent), typeid(CameraCollisionComponent),
    };
    EXPECT_EQ(ComponentTypes(camera), expected);
    auto* orbit = camera.GetComponent<CameraOrbitComponent>();
    EXPECT_EQ(orbit->myFollowTarget, player);
    EXPECT_EQ(orbit->myOffset, (Vec3{0.0f, 190.0f, 0.0f}));
    EXPECT_EQ(orbit->myMinFov, 55.0f);
    EXPECT_EQ(orbit->myMaxFov, 70.0f);
    EXPECT_NEAR(orbit->myYaw, 1.5707964f, 1e-4f);
    EXPECT_FLOAT_EQ(orbit->myPitch, 0.2f * orbit->myMaxPitchRadians);
    EXPECT_EQ(orbit->myMouseSensitivity, 0.4f);
    EXPECT_EQ(camera.GetComponent<CameraControllerComponent>()->GetMode(), CameraMode::Orbit);
    EXPECT_TRUE(camera.GetComponent<CameraAssistComponent>()->IsEnabled());
    auto* collision = camera.GetComponent<CameraCollisionComponent>();
    EXPECT_EQ(collision->myTarget, player);
    EXPECT_EQ(collision->myOffset, (Vec3{0.0f, 142.5f, 0.0f}));
    EXPECT_EQ(collision->mySweepDistance, 800.0f);
    EXPECT_EQ(game.activeCamera, &camera);

    for (int frame = 0; frame < 20; ++frame)
    {
        game.Update(1.0f / 60.0f);
    }
    EXPECT_NEAR(DistanceToLookPoint(), orbit->myMaxDistance, 0.5f);
    // Behind the player (it faces +x) and above it.
    EXPECT_LT(camera.transform.GetPosition().x, playerAt.x - 700.0f);
    EXPECT_GT(camera.transform.GetPosition().y, playerAt.y + 190.0f);
    EXPECT_GT(camera.transform.GetForward().x, 0.9f);
}

// A new game's first level: the camera starts far off in cinematic mode with the player hidden and plays the
// opening path; its last key moves the craters, and the camera blends back to the orbit camera with the
// player shown again.
TEST_F(CameraRig, TheOpeningCinematicHandsOverToTheOrbitCamera)
{
    LoadHubWithPlayer(true);
    auto* controller = game.cameraActor->GetComponent<CameraControllerComponent>();
    EXPECT_EQ(controller->GetMode(), CameraMode::Cinematic);
    EXPECT_FALSE(player->IsActive());
    EXPECT_EQ(game.cameraActor->transform.GetPosition(), playerAt + Vec3(-6000.0f, 3000.0f, 2000.0f));

    // The camera actor is updated twice a frame, so 0.1 s frames play the 12 s path in 60 frames.
    int cratersMoved = 0;
    const auto listener =
        Kiv::Event::Subscribe<GameEvent::MoveCraters>([&](const GameEvent::MoveCraters&) { ++cratersMoved; });
    int frames = 0;
    for (; frames < 59; ++frames)
    {
        game.Update(0.1f);
    }
    EXPECT_FALSE(player->IsActive()) << "hidden while the path plays";
    EXPECT_EQ(cratersMoved, 0);
    for (; frames < 200 && controller->GetMode() != CameraMode::Orbit; ++frames)
    {
        game.Update(0.1f);
    }
    EXPECT_TRUE(player->IsActive());
    Kiv::Event::Unsubscribe<GameEvent::MoveCraters>(listener.get());
    EXPECT_EQ(cratersMoved, 1) << "the last key moves the craters";
    // Then the two-second blend back.
    EXPECT_NEAR(frames, 70, 1);
    EXPECT_EQ(controller->GetMode(), CameraMode::Orbit);
    // The blend ends where the orbit puts the camera: its distance measured as a fast length (the bare
    // estimate's error) along a normalised forward axis (the refined one's), at positions near 1200 that
    // round a few times.
    EXPECT_NEAR(DistanceToLookPoint(), 800.0f,
                800.0f * (EstimateBounds::kFastLength + EstimateBounds::kNormalised) +
                    8.0f * 1200.0f * EstimateBounds::kRounding);
}

// The menu backdrop shows its placed camera: no rig.
TEST_F(CameraRig, TheMenuBackdropHasNoRig)
{
    EXPECT_EQ(ComponentTypes(*game.cameraActor), std::vector<std::type_index>{typeid(CameraComponent)});
}

// One count of the mouse turns the camera by an angle a person can aim with at every step of the options'
// sensitivity slider: about 0.075 degrees sideways at the starting step (an inch of a common 800-count mouse
// then turns it 60 degrees), four times that at the slider's top step and a fiftieth at its bottom one (a
// value below a tenth is raised to a tenth); up and down a little less. The slider reaches the camera as the
// game does it: its callback raises the sensitivity, which the camera takes at once.
// The input service composes a frame's motion into the look action twice (once for each axis's motion code;
// see the input binding tests), so a count is two units of the action. The camera actor is updated twice a
// frame and the look input lasts the frame of the motion.
TEST_F(CameraRig, AMouseCountTurnsTheCameraByAnAimableAngleAtEverySliderStep)
{
    ASSERT_FLOAT_EQ(game.mouseSensitivity, 0.97999996f) << "the options' starting sensitivity";
    const Kiv::RiveProperty* slider =
        game.interfaceScene->GetViewModelHandle()->GetProperty("pOptionsView/pOptionsMouseSensitivity/value");
    ASSERT_NE(slider, nullptr);
    struct Row
    {
        const char* step;
        float slider;
        float sidewaysLow, sidewaysHigh;  // degrees a count
        float downLow, downHigh;
    };
    const Row rows[] = {
        {"starting", 0.7f, 0.07f, 0.08f, 0.04f, 0.06f},
        {"top", 1.4f, 0.28f, 0.32f, 0.16f, 0.24f},
        {"bottom", 0.0f, 0.0014f, 0.0016f, 0.0008f, 0.0012f},
    };
    LoadHubWithPlayer(false, game.mouseSensitivity);
    const auto* orbit = game.cameraActor->GetComponent<CameraOrbitComponent>();
    for (int frame = 0; frame < 30; ++frame)
    {
        game.Update(1.0f / 60.0f);
    }
    constexpr float Counts = 20.0f;
    const auto degreesPerCount = [this](float x, float y, const float& angle)
    {
        const float before = angle;
        EngineInputEvent::OrbitCamera look;
        look.value.device = 1;
        look.value.x = 2.0f * x;
        look.value.y = 2.0f * y;
        Kiv::Event::Dispatch(look);
        game.Update(1.0f / 60.0f);
        look.value.x = 0.0f;
        look.value.y = 0.0f;
        Kiv::Event::Dispatch(look);  // the frame without motion
        game.Update(1.0f / 60.0f);
        return (angle - before) / Counts * 57.29578f;
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.step);
        // The options act at once: the camera listens to the sensitivity the slider raises.
        SetNumberValue(slider, row.slider);
        const float sideways = degreesPerCount(Counts, 0.0f, orbit->myYaw);
        EXPECT_GT(sideways, row.sidewaysLow);
        EXPECT_LT(sideways, row.sidewaysHigh);
        const float down = degreesPerCount(0.0f, Counts, orbit->myPitch);
        EXPECT_GT(down, row.downLow);
        EXPECT_LT(down, row.downHigh);
    }
}

// A checkpoint's lamp post between the player and the camera: a thin thing, it does not bring the camera
// in; the camera looks through it, and it is drawn see-through.
TEST_F(CameraRig, ALampPostBetweenThePlayerAndTheCameraIsSeenThrough)
{
    // The hub's checkpoint posts stand at x = 500 and -500 on z = -700; the player faces +x beyond the first.
    playerAt = {750.0f, 0.0f, -700.0f};
    LoadHubWithPlayer(false);
    for (int frame = 0; frame < 120; ++frame)
    {
        game.Update(1.0f / 60.0f);
    }
    const Actor* post = nullptr;
    for (const Actor* actor : game.GetScene()->GetActors())
    {
        const CommonUtilities::Vector3<float> at = actor->transform.GetPosition();
        if (actor->isStatic && std::fabs(at.x - 500.0f) < 1.0f && std::fabs(at.z + 700.0f) < 1.0f)
        {
            post = actor;
        }
    }
    ASSERT_NE(post, nullptr);
    const auto* orbit = game.cameraActor->GetComponent<CameraOrbitComponent>();
    EXPECT_EQ(orbit->myTargetDistance, orbit->myMaxDistance);
    EXPECT_LT(game.cameraActor->transform.GetPosition().x, 500.0f) << "beyond the post";
    EXPECT_EQ(game.cameraActor->GetComponent<CameraCollisionComponent>()->SeeThroughOpacity(post),
              CameraSeeThrough::Opacity);
}
}  // namespace
