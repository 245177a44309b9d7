#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/assets/animation/AnimatorComponent.h"
#include "engine/assets/animation/StateMachineLibrary.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/core/event/SafeListener.h"
#include "engine/core/events/EngineEvents.h"
#include "engine/core/events/GameEvents.h"
#include "engine/world/Actor.h"
#include "engine/world/Scene.h"
#include "engine/world/level/LevelLoader.h"
#include "engine/world/level/LevelManager.h"
#include "game/AnimationEventHandler.h"
#include "game/gameplay/dialogue/DialogueController.h"
#include "game/gameplay/dialogue/DialogueTable.h"
#include "game/gameplay/objects/CrewmateComponent.h"
#include "game/gameplay/objects/CrewmatePodComponent.h"
#include "game/gameplay/player/PhysXPlayerControllerComponent.h"
#include "game/progress/CollectibleManager.h"
#include "game/progress/CrewmateManager.h"
#include "tests/game/gameplay/GameplayFixture.h"
#include "tests/game/gameplay/objects/LevelObjectsWorld.h"

namespace
{
using GameTest::GameplayFixture;
using LevelObjectsTest::Recorded;

// Hands the animation's frame events to the game's handler for as long as the test runs.
class FrameEvents : public Kiv::SafeListener
{
public:
    FrameEvents()
    {
        Subscribe<Kiv::Event::AnimationEvent>([this](const Kiv::Event::AnimationEvent& event)
                                              { handler.OnAnimationEvent(event); });
    }

private:
    PassiveHandler::AnimationEventHandler handler;
};

class RescueEndToEnd : public GameplayFixture
{
protected:
    RescueEndToEnd()
    {
        EXPECT_TRUE(LevelLoader::Get().LoadLevelList());
        Kiv::ServiceRegistry::Register(std::make_unique<Kiv::StateMachineLibrary>(), true);
        Kiv::ServiceRegistry::Register(std::make_unique<Kiv::LevelManager>(), true);
        Kiv::ServiceRegistry::Register(std::make_unique<Kiv::CrewmateManager>(), true);
        Kiv::ServiceRegistry::Register(std::make_unique<Kiv::CollectibleManager>(), true);
        Kiv::ServiceRegistry::Register(std::make_unique<DialogueController>(), true);
        Kiv::ServiceRegistry::Get<Kiv::LevelManager>()->SetLevelIndex(
            Kiv::LevelManager::FindLevelIndex("lv02"));
    }
    void PlayRescue(float frameSeconds);

    FrameEvents frameEvents;
};

// The whole rescue with the generated crewmate and its animator, played at frames of the given length: the
// touch starts the shot, the shot's last key wakes the crewmate, its wake-up clip's dialogue frame starts the
// dialogue, the end of the dialogue sends it off, its take-off clip's frame starts the flight, and it is
// gone ten seconds later.
void RescueEndToEnd::PlayRescue(float frameSeconds)
{
    Recorded<GameEvent::PlayDialogue> dialogues;
    AddFloor(0.0f);
    // Upright, 1500 along the route.
    const std::string at = "0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 1500.0, 0.0, 0.0, 1.0]";
    SpawnActorJson(
        std::string(R"({"Name": "Pod", "Archetype": "StaticMeshActor", "Transform": [1.0, )") + at +
        R"(, "Tags": ["crewmatepod", "dg_lv2_first"], "Components": [{"Name": "Mesh", "TypeID": 1,)"
        R"( "Mesh": "Cube", "ContentPath": "/Engine/BasicShapes/Cube", "Materials": ["M_Default"]},)"
        R"( {"Name": "Body", "TypeID": -1, "CustomType": "PhysX_C", "Properties": [{"Name": "ActorType",)"
        R"( "Value": "Trigger"}, {"Name": "PhysicsGeometryType", "Value": "Box"}, {"Name": "BoxSize",)"
        R"( "Value": {"x": 130.0, "y": 130.0, "z": 230.0}}]}]})");
    Actor& crewmateActor = SpawnActorJson(
        std::string(R"({"Name": "Crewmate", "Archetype": "StaticMeshActor", "Transform": [1.0, )") + at +
        R"(, "Tags": ["crewmate"], "Components": [{"Name": "SkeletalMesh", "TypeID": 2, "Mesh": "SK_CH_Crewmate",)"
        R"( "ContentPath": "/Game/Meshes/SK_CH_Crewmate.fbx", "Materials": ["M_Default"]}]})");
    auto* crewmates = Kiv::ServiceRegistry::Get<Kiv::CrewmateManager>();
    crewmates->PairPodsWithCrewmates("lv02", scene);
    auto* crewmate = crewmateActor.GetComponent<CrewmateComponent>();
    ASSERT_NE(crewmate, nullptr);
    ASSERT_NE(crewmateActor.GetComponent<Kiv::AnimatorComponent>(), nullptr);
    ASSERT_TRUE(crewmateActor.GetComponent<Kiv::AnimatorComponent>()->IsLoaded());
    SpawnPlayer({0.0f, 0.0f, 0.0f});
    Frames(5);

    Actor* podActor = scene->GetActorsWithTag("crewmatepod").front();
    ASSERT_EQ(podActor->transform.GetUp(), (CommonUtilities::Vector3<float>{0.0f, 1.0f, 0.0f}));
    controller->SetFootPosition(podActor->transform.GetPosition());
    Frame(frameSeconds);
    EXPECT_TRUE(podActor->GetComponent<CrewmatePodComponent>()->opened);
    // Whole frames within a time: the shot takes 3.5 s and the clip a little over one more.
    const auto framesIn = [frameSeconds](float seconds) { return static_cast<int>(seconds / frameSeconds); };
    int frames = 0;
    while (crewmate->GetState() != CrewmateState::Talking && frames < framesIn(10.0f))
    {
        Frame(frameSeconds);
        ++frames;
    }
    ASSERT_EQ(crewmate->GetState(), CrewmateState::Talking) << "the wake-up clip's dialogue frame";
    Frame(frameSeconds);
    EXPECT_EQ(Kiv::ServiceRegistry::Get<DialogueController>()->GetCurrentDialogue(),
              DialogueTable::Find("dg_lv2_first"));
    EXPECT_EQ(dialogues.seen.size(), 1u);
    EXPECT_EQ(crewmates->rescuedTotal, 1);

    // The overlay resumes the camera after the last line.
    Kiv::Event::Dispatch(GameEvent::CameraEventResume{"CrewmateCameraEnd"});
    frames = 0;
    while (!crewmate->flightStarted && frames < framesIn(5.0f))
    {
        Frame(frameSeconds);
        ++frames;
    }
    ASSERT_TRUE(crewmate->flightStarted) << "the take-off clip's frame";
    const float start = crewmateActor.transform.GetPosition().y;
    for (int i = 0; i < framesIn(10.0f) + 5; ++i)
    {
        Frame(frameSeconds);
    }
    EXPECT_FALSE(crewmateActor.IsActive());
    EXPECT_GT(crewmateActor.transform.GetPosition().y, start + 1000.0f);
}

TEST_F(RescueEndToEnd, GeneratedCrewmateIsRescuedThroughItsAnimationsFrameEvents)
{
    PlayRescue(FrameSeconds);
}

// Frames longer than the clips' 1/30 s frames step over clip frames, at some of these lengths the ones that
// hold the dialogue and the take-off events: the rescue still runs its course. 0.1 s is the longest frame
// the game lets an update have.
class RescueAtFrameLength : public RescueEndToEnd, public ::testing::WithParamInterface<float>
{
};

TEST_P(RescueAtFrameLength, RunsItsCourse)
{
    PlayRescue(GetParam());
}

INSTANTIATE_TEST_SUITE_P(SlowFrames, RescueAtFrameLength,
                         ::testing::Values(1.0f / 30.0f, 0.04f, 0.05f, 0.07f, 0.1f));
}  // namespace
