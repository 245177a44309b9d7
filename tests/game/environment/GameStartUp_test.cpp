#include <gtest/gtest.h>

#include <typeindex>

#include "GameTestSupport.h"
#include "engine/assets/MeshLibrary.h"
#include "engine/core/Engine.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/core/event/Event.h"
#include "engine/core/events/GameEvents.h"
#include "engine/render/rive/DebugTextManager.h"
#include "engine/render/rive/RiveScene.h"
#include "engine/render/vfx/VFXManager.h"
#include "engine/render/video/VideoManager.h"
#include "engine/script/NodeScriptManager.h"
#include "engine/world/Actor.h"
#include "engine/world/Component.h"
#include "engine/world/Scene.h"
#include "engine/world/SceneProvider.h"
#include "engine/world/TagQueryService.h"
#include "engine/world/TagRegistry.h"
#include "engine/world/components/RigidBodyComponent.h"
#include "engine/world/level/LevelManager.h"
#include "engine/world/physics/GeometryLibrary.h"
#include "game/AnimationEventHandler.h"
#include "game/Game.h"
#include "game/gameplay/InterfacePanels.h"
#include "game/gameplay/dialogue/DialogueController.h"
#include "game/progress/CheckpointManager.h"
#include "game/progress/CollectibleManager.h"
#include "game/progress/CrewmateManager.h"

namespace
{
// Writes down the time steps of the world updates it receives.
class StepRecorder : public Component
{
public:
    explicit StepRecorder(Actor* owner) : Component(owner) {}
    void Update(float deltaSeconds) override { steps.push_back(deltaSeconds); }
    std::vector<float> steps;
};

TEST(GameStartUp, RegistersTheGameServicesInOrderAndSetsUpTheFirstLevel)
{
    GameTest::EngineServices services{GameTest::EngineServices::Renderer::DeviceOnly};
    Kiv::Audio* audio = nullptr;
    services.RegisterRecordingAudio();
    audio = Kiv::ServiceRegistry::Get<Kiv::Audio>();
    const std::size_t engineServices = Kiv::ServiceRegistry::RegistrationOrder().size();

    Game game;
    ASSERT_TRUE(game.Init());
    const auto& order = Kiv::ServiceRegistry::RegistrationOrder();
    const std::vector<std::type_index> registered(order.begin() + static_cast<std::ptrdiff_t>(engineServices),
                                                  order.end());
    // The engine's services come first (the video service among them).
    EXPECT_TRUE(Kiv::ServiceRegistry::Has<Kiv::VideoManager>());
    // Last, once the interface is loaded: where its panels cover the picture.
    const std::vector<std::type_index> expected = {
        typeid(Kiv::VFXManager),         typeid(Kiv::NodeScriptManager),
        typeid(DialogueController),      typeid(PassiveHandler::AnimationEventHandler),
        typeid(Kiv::LevelManager),       typeid(Kiv::SceneProvider),
        typeid(Kiv::TagRegistry),        typeid(Kiv::TagQueryService),
        typeid(Kiv::CollectibleManager), typeid(Kiv::CheckpointManager),
        typeid(Kiv::CrewmateManager),    typeid(Kiv::DebugTextManager),
        typeid(InterfacePanels),
    };
    EXPECT_EQ(registered, expected);
    // The effect pools of "Configuration/VFXManager.json" are built.
    const VFXPool* sparks = Kiv::ServiceRegistry::Get<Kiv::VFXManager>()->FindPool("Sparks");
    ASSERT_NE(sparks, nullptr);
    EXPECT_EQ(sparks->actors.size(), 3u);
    EXPECT_EQ(Kiv::ServiceRegistry::Get<Kiv::Audio>(), audio) << "a registered audio service is kept";
    EXPECT_NE(audio->GetSystem(), nullptr) << "and initialised";

    // The first level is in place before Init returns, on this thread.
    EXPECT_TRUE(game.IsRunning());
    EXPECT_FALSE(game.IsLoadInFlight());
    EXPECT_EQ(Kiv::ServiceRegistry::Get<Kiv::LevelManager>()->GetCurrentLevelIndex(), 0);
    ASSERT_NE(game.cameraActor, nullptr);
    EXPECT_EQ(game.activeCamera, game.cameraActor);
    EXPECT_TRUE(game.cameraActor->HasTag("camera"));
    EXPECT_TRUE(game.cameraActor->HasTag("currentcamera"));
    EXPECT_FALSE(game.cameraActor->isStatic);
    EXPECT_EQ(game.GetScene()->GetActorsWithTag("camera").front(), game.cameraActor);
    EXPECT_EQ(Kiv::ServiceRegistry::Get<Kiv::SceneProvider>()->scene, game.GetScene());
    EXPECT_EQ(game.previousLevel, 9999999u);
    // The menu level lies behind every menu page and the end page: no world label of it floats over them.
    EXPECT_EQ(Kiv::ServiceRegistry::Get<Kiv::DebugTextManager>()->GetLabelCount(), 0u);
    // The interface: both scenes loaded, the splash showing, the game paused behind it.
    ASSERT_NE(game.splashScene, nullptr);
    ASSERT_NE(game.interfaceScene, nullptr);
    EXPECT_NE(game.splashScene->GetScene(), nullptr);
    EXPECT_FALSE(game.interfaceScene->IsInputEnabled());
    EXPECT_TRUE(game.splashShowing);
    EXPECT_TRUE(game.interfaceVisible);
    EXPECT_TRUE(game.paused);
    // The interface's sensitivity slider starts at 0.7, which reaches the game as 2 * 0.7 * 0.7.
    EXPECT_FLOAT_EQ(game.mouseSensitivity, 0.97999996f);
}

TEST(GameFrames, WorldStepsAreClampedAndStandStillWhilePaused)
{
    GameTest::EngineServices services{GameTest::EngineServices::Renderer::DeviceOnly};
    Game game;
    ASSERT_TRUE(game.Init());
    game.SetPaused(false);
    auto* recorder = game.cameraActor->AddComponent<StepRecorder>();

    game.Update(0.5f);
    // The camera actor is updated on its own and again with the scene, each time by at most 0.1 s.
    EXPECT_EQ(recorder->steps, (std::vector<float>{0.1f, 0.1f}));
    game.Update(0.02f);
    EXPECT_EQ(recorder->steps.size(), 4u);
    EXPECT_EQ(recorder->steps.back(), 0.02f);

    game.SetPaused(true);
    game.Update(0.02f);
    EXPECT_EQ(recorder->steps.size(), 4u) << "paused: the world stands still";
}

TEST(GameFrames, TheOutroPausesTheGameAndBringsBackTheMenuLevelWhileItPlays)
{
    GameTest::EngineServices services{GameTest::EngineServices::Renderer::DeviceOnly};
    Game game;
    ASSERT_TRUE(game.Init());
    game.SetPaused(false);
    // The level that was running is marked: its scene's memory may be reused by the one loaded after it,
    // so the pointers alone cannot tell the two apart.
    Scene* before = game.GetScene();
    ASSERT_NE(before, nullptr);
    ASSERT_FALSE(before->GetActors().empty());
    before->AddActorToTag("TestMarkOfTheFirstMenuLevel", before->GetActors().front());
    auto* videos = Kiv::ServiceRegistry::Get<Kiv::VideoManager>();
    ASSERT_NE(videos, nullptr);

    Kiv::Event::Dispatch(GameEvent::GameWon{});
    ASSERT_EQ(videos->GetState(), VideoState::Playing);
    EXPECT_EQ(videos->GetCurrentName(), "Outro");
    EXPECT_TRUE(game.paused);
    EXPECT_EQ(Kiv::ServiceRegistry::Get<Kiv::LevelManager>()->GetCurrentLevelIndex(), 0);
    int updates = 0;
    while ((videos->GetState() == VideoState::Playing || game.IsLoadInFlight()) && updates < 100000)
    {
        game.Update(0.05f);
        ++updates;
    }
    EXPECT_GT(updates, 10);
    EXPECT_LT(updates, 100000) << "the outro ends";
    EXPECT_TRUE(game.IsRunning());
    ASSERT_NE(game.GetScene(), nullptr);
    EXPECT_TRUE(game.GetScene()->GetActorsWithTag("TestMarkOfTheFirstMenuLevel").empty())
        << "the menu level was loaded again";
    EXPECT_TRUE(game.paused);
}

TEST(GameFrames, AQuitRequestWinsOverALoadRequestInTheSameFrame)
{
    GameTest::EngineServices services{GameTest::EngineServices::Renderer::DeviceOnly};
    Game game;
    ASSERT_TRUE(game.Init());
    game.stopRequested = true;
    game.loadRequested = true;
    game.Update(0.016f);
    EXPECT_FALSE(game.IsRunning());
    EXPECT_EQ(game.GetScene(), nullptr);
    EXPECT_TRUE(Kiv::Engine::GetInstance().IsQuitRequested());
    EXPECT_TRUE(game.loadRequested) << "the load was never started";
    EXPECT_FALSE(game.IsLoadInFlight());
}

// Cooked collision meshes of the level left behind go with it: both caches (the bodies' and the gameplay
// code's) are empty when the next level loads, so a long play does not keep every level's meshes.
TEST(GameFrames, ALevelChangeEmptiesBothCookedMeshCaches)
{
    GameTest::EngineServices services{GameTest::EngineServices::Renderer::DeviceOnly};
    Game game;
    ASSERT_TRUE(game.Init());
    const std::vector<CommonUtilities::Vector3<float>> cube = {
        {-50, -50, -50}, {50, -50, -50}, {-50, 50, -50}, {50, 50, -50},
        {-50, -50, 50},  {50, -50, 50},  {-50, 50, 50},  {50, 50, 50},
    };
    Kiv::GeometryLibrary& bodies = RigidBodyComponent::GetMeshCache();
    auto* gameplay = Kiv::ServiceRegistry::Get<Kiv::GeometryLibrary>();
    ASSERT_NE(gameplay, nullptr);
    ASSERT_NE(bodies.GetConvexMesh("LeftBehind", cube), nullptr);
    ASSERT_NE(gameplay->GetConvexMesh("LeftBehind", cube), nullptr);

    game.RequestLevelLoad(false);
    int updates = 0;
    do
    {
        game.Update(0.016f);
    } while ((game.IsLoadInFlight() || !game.IsRunning()) && ++updates < 100000);
    ASSERT_TRUE(game.IsRunning());
    EXPECT_EQ(bodies.Size(), 0u);
    EXPECT_EQ(gameplay->Size(), 0u);
}

TEST(GameCamera, SetActiveCameraMovesTheCurrentCameraTag)
{
    GameTest::EngineServices services{GameTest::EngineServices::Renderer::DeviceOnly};
    Game game;
    ASSERT_TRUE(game.Init());
    auto* other = new Actor();
    other->AddTag("currentcamera");
    game.GetScene()->AddActor(other);
    game.GetScene()->AddActorToTag("currentcamera", other);
    game.SetActiveCamera(game.cameraActor);
    EXPECT_FALSE(other->HasTag("currentcamera"));
    EXPECT_TRUE(game.cameraActor->HasTag("currentcamera"));
    EXPECT_EQ(game.activeCamera, game.cameraActor);
}
}  // namespace
