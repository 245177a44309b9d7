/*
 * Plays one rescue from the pod's touch to the crewmate's departure, driven by frames and events
 * instead of direct calls into the crewmate's states. The fixture registers the managers and
 * selects lv02, while a listener passes animation events to the game's handler, which links the
 * clips to the gameplay. The test spawns a pod and a crewmate, pairs them, moves the player onto
 * the pod and then waits for each stage in turn. Each wait has a frame limit, so a lost event ends
 * in a failed assertion and not in an endless loop.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "GameplayFixture.h"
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
#include "game/gameplay/CrewmateComponent.h"
#include "game/gameplay/CrewmatePodComponent.h"
#include "game/gameplay/DialogueController.h"
#include "game/gameplay/DialogueTable.h"
#include "game/gameplay/PhysXPlayerControllerComponent.h"
#include "game/progress/CollectibleManager.h"
#include "game/progress/CrewmateManager.h"
#include "tests/game/gameplay/LevelObjectsWorld.h"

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
        // The lambda captures this to reach the handler, so the object has to stay at one address
        // while it is subscribed.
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
        // EXPECT and not ASSERT, which would need to return from a constructor; on failure the
        // set-up goes on and the test is still marked failed.
        EXPECT_TRUE(LevelLoader::Get().LoadLevelList());
        Kiv::ServiceRegistry::Register(std::make_unique<Kiv::StateMachineLibrary>(), true);
        Kiv::ServiceRegistry::Register(std::make_unique<Kiv::LevelManager>(), true);
        Kiv::ServiceRegistry::Register(std::make_unique<Kiv::CrewmateManager>(), true);
        Kiv::ServiceRegistry::Register(std::make_unique<Kiv::CollectibleManager>(), true);
        Kiv::ServiceRegistry::Register(std::make_unique<DialogueController>(), true);
        // Needs the LevelManager registered above, since Get looks it up in the registry.
        Kiv::ServiceRegistry::Get<Kiv::LevelManager>()->SetLevelIndex(
            Kiv::LevelManager::FindLevelIndex("lv02"));
    }
    // Built before the constructor's body runs and destroyed before the base fixture, so it
    // listens during the whole test.
    FrameEvents frameEvents;
};

// The whole rescue with the generated crewmate and its animator: the touch starts the shot, the shot's last
// key wakes the crewmate, its wake-up clip's frame event starts the dialogue, the end of the dialogue sends
// it off, its take-off clip's frame event starts the flight, and it is gone ten seconds later.
TEST_F(RescueEndToEnd, GeneratedCrewmateIsRescuedThroughItsAnimationsFrameEvents)
{
    // Created before anything is spawned, so that a dialogue started too early would be counted
    // too.
    Recorded<GameEvent::PlayDialogue> dialogues;
    AddFloor(0.0f);
    // Upright, 1500 along the route.
    const std::string at = "0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 1500.0, 0.0, 0.0, 1.0]";
    // The literal's leading 1.0 and the fifteen numbers of the shared string make a 4x4 matrix:
    // three identity rows, then 1500, 0, 0, 1 as the position. Pod and crewmate therefore stand at
    // the same place.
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
    // Both actors have to be in the scene by now for the pairing to find them.
    crewmates->PairPodsWithCrewmates("lv02", scene);
    auto* crewmate = crewmateActor.GetComponent<CrewmateComponent>();
    ASSERT_NE(crewmate, nullptr);
    ASSERT_NE(crewmateActor.GetComponent<Kiv::AnimatorComponent>(), nullptr);
    // Without a loaded animator no clip would play, and the waits below would run out for want of
    // frame events.
    ASSERT_TRUE(crewmateActor.GetComponent<Kiv::AnimatorComponent>()->IsLoaded());
    // The player starts 1500 away from the pod, well outside its 130-wide trigger, so the five
    // settling frames do not open it.
    SpawnPlayer({0.0f, 0.0f, 0.0f});
    Frames(5);

    Actor* podActor = scene->GetActorsWithTag("crewmatepod").front();
    ASSERT_EQ(podActor->transform.GetUp(), (CommonUtilities::Vector3<float>{0.0f, 1.0f, 0.0f}));
    // Puts the player straight into the trigger; the single frame that follows must be enough to
    // open the pod.
    controller->SetFootPosition(podActor->transform.GetPosition());
    Frame();
    EXPECT_TRUE(podActor->GetComponent<CrewmatePodComponent>()->opened);
    int frames = 0;
    // At most 600 frames, after which the assertion reports the state that was not reached.
    while (crewmate->GetState() != CrewmateState::Talking && frames < 60 * 10)
    {
        Frame();
        ++frames;
    }
    ASSERT_EQ(crewmate->GetState(), CrewmateState::Talking) << "the wake-up clip's frame event";
    Frame();
    // Only the pod carries this dialogue's tag, so a match shows that the pairing linked the
    // crewmate to its pod.
    EXPECT_EQ(Kiv::ServiceRegistry::Get<DialogueController>()->GetCurrentDialogue(),
              DialogueTable::Find("dg_lv2_first"));
    // Exactly one: a frame event or touch handled twice would show up here as a second dialogue.
    EXPECT_EQ(dialogues.seen.size(), 1u);
    EXPECT_EQ(crewmates->rescuedTotal, 1);

    // The overlay resumes the camera after the last line.
    Kiv::Event::Dispatch(GameEvent::CameraEventResume{"CrewmateCameraEnd"});
    frames = 0;
    while (!crewmate->flightStarted && frames < 60 * 5)
    {
        Frame();
        ++frames;
    }
    ASSERT_TRUE(crewmate->flightStarted) << "the take-off clip's frame event";
    const float start = crewmateActor.transform.GetPosition().y;
    // 600 frames are the ten seconds of flight at 60 frames a second; the five extra leave a
    // margin for the last update.
    Frames(60 * 10 + 5);
    // The crewmate is deactivated, not destroyed, so its final height can still be read through
    // the reference.
    EXPECT_FALSE(crewmateActor.IsActive());
    EXPECT_GT(crewmateActor.transform.GetPosition().y, start + 1000.0f);
}
}  // namespace
