/*
 * Plays a crewmate's rescue in a physics world without the real camera or overlay, so their events
 * are raised by hand. SetUp pairs one pod with one crewmate, and a test opens the pod by the
 * player's touch or by calling Activate. From there the tests follow the recorded events, the
 * pod's break, the crewmate's states and its flight. The last test repeats the rescue with
 * different totals to see which dialogue is chosen. Times are counted in frames of 1/60 s.
 */
#include <gtest/gtest.h>

#include <any>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "engine/assets/AssetRoots.h"
#include "engine/assets/animation/AnimatorComponent.h"
#include "engine/assets/animation/AnimatorFile.h"
#include "engine/assets/animation/AnimatorParameters.h"
#include "engine/assets/animation/StateMachineLibrary.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/core/event/Event.h"
#include "engine/core/events/GameEvents.h"
#include "engine/core/events/RiveEvents.h"
#include "engine/render/Mesh.h"
#include "engine/render/vfx/VFXManager.h"
#include "engine/world/Actor.h"
#include "engine/world/components/MeshComponent.h"
#include "engine/world/components/RigidBodyComponent.h"
#include "game/gameplay/camera/CameraKeyframe.h"
#include "game/gameplay/dialogue/DialogueTable.h"
#include "game/gameplay/objects/CrewmateComponent.h"
#include "game/gameplay/objects/CrewmatePodComponent.h"
#include "tests/engine/assets/animation/AnimationTestSupport.h"
#include "tests/game/gameplay/objects/LevelObjectsWorld.h"
#include "tests/support/EstimateBounds.h"

namespace
{
using LevelObjectsTest::LevelObjectsWorld;
using LevelObjectsTest::Recorded;
using LevelObjectsTest::Vec3;

// Compares each axis on its own, so the tolerance bounds a component and not the length of the
// difference. A miss on one axis does not stop the other checks.
void ExpectNearVec(const Vec3& actual, const Vec3& expected, float tolerance, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// A point `distance` along a normalised axis of the pod (the refined estimate's error), added to positions
// of up to `magnitude` (two roundings there).
float AlongAxis(float distance, float magnitude)
{
    // The axis error grows with the distance travelled along it, the rounding with the size of the
    // coordinates. AlongAxis(1150, 2150) allows 1150 times kNormalised plus 4300 times kRounding.
    return distance * EstimateBounds::kNormalised + 2.0f * magnitude * EstimateBounds::kRounding;
}

// A crewmate animator with the parameters the rescue sets, in one still state, so that the test reads
// what the crewmate set.
void LoadCrewmateAnimator(Kiv::AnimatorComponent& animator)
{
    AnimationTest::ScratchAssets assets;
    // Float goes to Awake while WakeUp is true, and Awake goes back while IsFloating is true. The
    // crewmate therefore has to drop IsFloating when it wakes, which the state test checks.
    assets.Write("SM/Crewmate.json", R"({"Name": "Crewmate", "TypeID": 1,
        "Parameters": [{"Name": "IsFloating", "TypeID": 1}, {"Name": "WakeUp", "TypeID": 1},
                       {"Name": "IsFlyingAway", "TypeID": 0}],
        "States": [{"Name": "Float", "Transitions": [{"DestinationName": "Awake", "BlendTime": 0.1,
                        "Conditions": [{"TypeID": 1, "Name": "WakeUp", "Value": true}]}]},
                   {"Name": "Awake", "Transitions": [{"DestinationName": "Float", "BlendTime": 0.1,
                        "Conditions": [{"TypeID": 1, "Name": "IsFloating", "Value": true}]}]}]})");
    assets.Write("Clips/Crewmate.json",
                 R"({"Animations": [{"Name": "Float", "Path": "Float.fbx", "IsLooping": true},
        {"Name": "Awake", "Path": "Awake.fbx", "IsLooping": true}]})");
    assets.Write("Animators/Crewmate.json", R"({"Layers": [{"Name": "Base", "JointIndex": 0,
        "StateMachinePath": "SM/Crewmate.json", "AnimationsPath": "Clips/Crewmate.json"}]})");
    // The clips are made in memory and reach LoadAnimator through the shelf's lookup, under the
    // names used in the clip list.
    AnimationTest::ClipShelf shelf;
    shelf.Put("Float", AnimationTest::MakeClip(1.0f, 10, 10.0f, true));
    shelf.Put("Awake", AnimationTest::MakeClip(2.0f, 10, 10.0f, true));
    rapidjson::Document document;
    ASSERT_TRUE(LoadJsonDocument("Animators/Crewmate.json", document));
    animator.LoadAnimator(ReadAnimatorFile(document), "Animators/Crewmate.json", false, shelf.Lookup());
    ASSERT_TRUE(animator.IsLoaded());
}

// One pod and its crewmate in the level world, with the player waiting well outside the trigger.
class Rescue : public LevelObjectsWorld
{
protected:
    void SetUp() override
    {
        LevelObjectsWorld::SetUp();
        Kiv::ServiceRegistry::Register(std::make_unique<Kiv::StateMachineLibrary>(), true);
        // Effects without pools: the take-off looks up the thruster socket, which this skeleton lacks.
        Kiv::ServiceRegistry::Register(std::make_unique<Kiv::VFXManager>(), true);
        // This flag is shared by all crewmates and the first take-off clears it, so it is set
        // again here to keep one test from changing the next.
        CrewmateComponent::takeOffEffects = true;
        crewmates->crewmateTotal = 2;
        // The pod faces +x; its trigger is a 200 box.
        pod = &Spawn({"crewmatepod", "dg_lv2_first"}, {1000.0f, 0.0f, 500.0f});
        // Row 0 is the right axis and row 2 the forward axis. With up left at +y, facing +x needs
        // right at -z to remain a rotation. The camera's control point below depends on this
        // direction.
        pod->transform.SetRow(0, {0.0f, 0.0f, -1.0f, 0.0f});
        pod->transform.SetRow(2, {1.0f, 0.0f, 0.0f, 0.0f});
        PhysXComponentRecord box;
        box.actorType = PhysXActorType::Trigger;
        box.geometryType = PhysXGeometryType::Box;
        box.boxSize = {200.0f, 200.0f, 200.0f};
        pod->AddComponent<RigidBodyComponent>(box);
        Actor& crewmateActor = Spawn({"crewmate"}, {1000.0f, 50.0f, 500.0f});
        auto mesh = std::make_shared<Mesh>();
        *mesh->GetSkeleton() = AnimationTest::MakeSkeleton();
        crewmateActor.EmplaceComponent<MeshComponent>(mesh);
        animator = crewmateActor.AddComponent<Kiv::AnimatorComponent>();
        LoadCrewmateAnimator(*animator);
        EngineAssetRoot = std::filesystem::path(std::getenv("KIV_SOURCE_DIR")) / "EngineAssets";
        // Pairing gets only the level's name and the scene, so both actors must already be there
        // with their tags.
        crewmates->PairPodsWithCrewmates("lv02", scene.get());
        podComponent = pod->GetComponent<CrewmatePodComponent>();
        crewmate = crewmateActor.GetComponent<CrewmateComponent>();
        // The player starts 2000 away along x, so nothing opens before a test moves it or calls
        // Activate.
        SpawnPlayer({-1000.0f, 0.0f, 0.0f});
    }

    bool Flag(const char* name) { return animator->GetParameters()->GetBool(name); }

    // The scene owns what these point to. They are stale after TearDown, and SetUp fills them
    // again.
    Actor* pod = nullptr;
    CrewmatePodComponent* podComponent = nullptr;
    CrewmateComponent* crewmate = nullptr;
    Kiv::AnimatorComponent* animator = nullptr;
};

// The player's touch opens the pod once: the rescue is recorded, the player placed 1150 in front of it
// facing it, and the camera path swings to 1000 in front of it, waking this crewmate at 3.5 s and holding.
TEST_F(Rescue, TouchOpensThePodOnceAndStartsTheShot)
{
    // A recorder sees only what is raised after it is made, so all of them come before the first
    // frame.
    Recorded<GameEvent::CameraEvent> shots;
    Recorded<GameEvent::CinematicPlayerTransform> placements;
    Recorded<RiveEvent::SetCollectedCrewmates> hud;
    Recorded<GameEvent::MoveShipCrewmate> shipCrewmate;
    Frame();
    EXPECT_TRUE(Flag("IsFloating"));
    Actor& enemy = Spawn({"enemy"}, {}, false);
    // The enemy's capsule stands at the pod's centre while its actor stays at the origin, so it is
    // the body that meets the trigger.
    AddCapsule({1000.0f, 0.0f, 500.0f}, &enemy);
    Frame(2);
    EXPECT_FALSE(podComponent->opened) << "only the player opens a pod";

    // This is 50 off the pod's centre, inside a box that reaches 100 to each side. One frame is
    // enough, as the contact is reported in the physics step.
    MovePlayer({1000.0f, 0.0f, 450.0f});
    Frame();
    ASSERT_TRUE(podComponent->opened);
    EXPECT_FALSE(pod->visible);
    EXPECT_EQ(crewmates->rescuedTotal, 1);
    EXPECT_EQ(shipCrewmate.seen.size(), 1u);
    ASSERT_EQ(hud.seen.size(), 1u);
    EXPECT_EQ(hud.seen[0].myCount, 1);

    ASSERT_EQ(placements.seen.size(), 1u);
    const auto& place = placements.seen[0].myTransform.myMatrix;
    // The pod stands at x = 1000 and faces +x, so 1150 in front is x = 2150. The height is 200
    // above the pod's origin.
    ExpectNearVec(place.GetPosition(), {2150.0f, 200.0f, 500.0f}, AlongAxis(1150.0f, 2150.0f), "placed");
    // Facing the pod, normalised; up is the facing crossed with the right axis made from it.
    ExpectNearVec(place.GetForward(), {-1.0f, 0.0f, 0.0f}, EstimateBounds::kNormalised, "facing");
    // Two normalised axes go into the cross product, so their error counts twice, with one
    // rounding for the product.
    ExpectNearVec(place.GetUp(), {0.0f, 1.0f, 0.0f},
                  2.0f * EstimateBounds::kNormalised + EstimateBounds::kRounding, "up");

    ASSERT_EQ(shots.seen.size(), 1u);
    const std::vector<CameraKeyframe>& keys = shots.seen[0].myKeyframes;
    ASSERT_EQ(keys.size(), 3u);
    // The look-at point is straight above the pod and uses no normalised axis, so it is compared
    // exactly below.
    const Vec3 above{1000.0f, 200.0f, 500.0f};
    struct Row
    {
        float time;
        Vec3 position;
        bool curved;
        bool pause;
        bool event;
    };
    // The last two keys share a position: the camera arrives at 2.5 s, stands for a second, and
    // then pauses and raises its event at 3.5 s. At x = 2000 it is 150 nearer the pod than the
    // player.
    const Row rows[] = {{0.0f, above, true, false, false},
                        {2.5f, {2000.0f, 200.0f, 500.0f}, true, false, false},
                        {3.5f, {2000.0f, 200.0f, 500.0f}, false, true, true}};
    for (std::size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(keys[i].myTime, rows[i].time);
        ExpectNearVec(keys[i].myPosition, rows[i].position, AlongAxis(1000.0f, 2000.0f), "position");
        EXPECT_TRUE(keys[i].myUseLookAt);
        EXPECT_EQ(keys[i].myLookAtPoint, above);
        EXPECT_EQ(keys[i].myCurved, rows[i].curved);
        EXPECT_EQ(keys[i].myPauseHere, rows[i].pause);
        EXPECT_EQ(keys[i].myHasEvent, rows[i].event);
    }
    // The control point lies 500 along the pod's right axis, which is -z here: z = 500 - 500 = 0.
    ExpectNearVec(keys[0].myControlPoint, {1000.0f, 200.0f, 0.0f}, AlongAxis(500.0f, 1000.0f),
                  "round the pod's right side");
    EXPECT_EQ(keys[2].myName, "CrewmateCameraEnd");
    EXPECT_EQ(keys[2].myEventKind, static_cast<std::int32_t>(CameraKeyframeEventKind::CrewmateWakeUp));
    // any_cast needs the exact stored type and throws otherwise, so the payload must be stored as
    // a std::uint16_t.
    EXPECT_EQ(std::any_cast<std::uint16_t>(keys[2].myEventPayload), crewmate->index);

    // Touching it again does nothing.
    MovePlayer({-1000.0f, 0.0f, 0.0f});
    // The player must leave the trigger first, or coming back would not be a new touch.
    Frame(2);
    MovePlayer({1000.0f, 0.0f, 450.0f});
    Frame(2);
    EXPECT_EQ(shots.seen.size(), 1u);
    EXPECT_EQ(crewmates->rescuedTotal, 1);
}

// After opening, the break sound comes on the first update and the broken model at 1.3 s.
TEST_F(Rescue, OpenedPodBreaksIntoItsBrokenModel)
{
    podComponent->Activate();
    Frame();
    EXPECT_TRUE(podComponent->breakSoundPlayed);
    EXPECT_FALSE(podComponent->swapped);
    // With the frame above this makes 76 frames, about 1.27 s and still short of 1.3 s. The next
    // five make 81, or 1.35 s, which is past it.
    Frame(75);
    EXPECT_FALSE(podComponent->swapped);
    Frame(5);
    EXPECT_TRUE(podComponent->swapped);
    EXPECT_NE(pod->GetComponent<MeshComponent>(), nullptr);
}

// The crewmate's states, driven by the events the camera, its animation and the dialogue overlay raise,
// here raised by hand: each row raises one event and checks the state a frame later.
TEST_F(Rescue, CrewmateWakesTalksAndFliesOnlyInOrder)
{
    Recorded<GameEvent::PlayDialogue> dialoguesPlayed;
    podComponent->Activate();
    const std::uint16_t own = crewmate->index;
    // The events a row can raise. WakeOther carries an index that is not this crewmate's.
    enum class Raise
    {
        WakeOther,
        WakeOwn,
        Resume,
        FlyAway,
        DialogueFrame,
    };
    struct Row
    {
        const char* name;
        Raise raise;
        CrewmateState state;
        bool flightStarted;
    };
    // The order of the rows matters, since each starts in the state the one before left. An event
    // that comes too early must leave the state as it was, and only the matching one moves it on.
    const std::vector<Row> rows = {
        {"another crewmate's wake-up", Raise::WakeOther, CrewmateState::Floating, false},
        {"resume while asleep", Raise::Resume, CrewmateState::Floating, false},
        {"take-off while asleep", Raise::FlyAway, CrewmateState::Floating, false},
        {"its own wake-up", Raise::WakeOwn, CrewmateState::Waking, false},
        {"resume while waking", Raise::Resume, CrewmateState::Waking, false},
        {"dialogue frame", Raise::DialogueFrame, CrewmateState::Talking, false},
        {"take-off while talking", Raise::FlyAway, CrewmateState::Talking, false},
        {"the dialogue's end", Raise::Resume, CrewmateState::FlyingAway, false},
        {"take-off", Raise::FlyAway, CrewmateState::FlyingAway, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        switch (row.raise)
        {
            case Raise::WakeOther:
                // Adding one promotes to int, hence the cast back. Even if the index wraps to 0,
                // it still differs from this crewmate's own.
                Kiv::Event::Dispatch(GameEvent::CrewmateWakeUp{static_cast<std::uint16_t>(own + 1)});
                break;
            case Raise::WakeOwn:
                Kiv::Event::Dispatch(GameEvent::CrewmateWakeUp{own});
                break;
            case Raise::Resume:
                Kiv::Event::Dispatch(GameEvent::CameraEventResume{"CrewmateCameraEnd"});
                break;
            case Raise::FlyAway:
                Kiv::Event::Dispatch(GameEvent::CrewmateFlyAway{});
                break;
            case Raise::DialogueFrame:
                Kiv::Event::Dispatch(GameEvent::CrewmateFrameEventDialogue{});
                break;
        }
        Frame();
        EXPECT_EQ(crewmate->GetState(), row.state);
        EXPECT_EQ(crewmate->flightStarted, row.flightStarted);
        if (row.raise == Raise::WakeOwn)
        {
            EXPECT_TRUE(Flag("WakeUp")) << "the one-frame pulse";
            EXPECT_FALSE(Flag("IsFloating"));
            // The pulse is still set one frame after the wake-up and must be gone within three
            // more. IsFloating is already false, so the animator is not sent back to Float.
            Frame(3);
            EXPECT_FALSE(Flag("WakeUp"));
        }
        if (row.raise == Raise::DialogueFrame)
        {
            EXPECT_EQ(dialogues->GetCurrentDialogue(), &DialogueTable::Find("dg_lv2_first")[0]);
            EXPECT_EQ(dialoguesPlayed.seen.size(), 1u);
            // Further frames in Talking must not raise the dialogue event again.
            Frame(2);
            EXPECT_EQ(dialoguesPlayed.seen.size(), 1u) << "the dialogue starts once";
        }
    }
    EXPECT_TRUE(Flag("IsFlyingAway"));
    EXPECT_FALSE(CrewmateComponent::takeOffEffects) << "only the first crewmate to fly shows them";
    // Ten seconds of flight upward, accelerating toward 700 a second, then gone.
    Actor& actor = *crewmate->GetOwner();
    // The height is taken after take-off, so the distances below measure the flight alone.
    const float start = actor.transform.GetPosition().y;
    Frame(60);
    const float afterOne = actor.transform.GetPosition().y - start;
    EXPECT_GT(afterOne, 10.0f);
    Frame(60);
    // The climb of the second second alone must be greater than that of the first.
    EXPECT_GT(actor.transform.GetPosition().y - start - afterOne, afterOne) << "it accelerates";
    // 60 + 60 + 475 = 595 frames, about 9.9 s, so the actor is still there. Six more make 601,
    // just past ten seconds.
    Frame(8 * 60 - 5);
    EXPECT_TRUE(actor.IsActive());
    Frame(6);
    EXPECT_FALSE(actor.IsActive());
    // The comparison is exact, so the speed has to reach 700 itself and stay there, not merely
    // come near it.
    EXPECT_EQ(crewmate->flySpeed, 700.0f);
}

// The rescue that brings the game's total to twelve makes the crewmate speak the last crewmate's lines.
TEST_F(Rescue, TwelfthRescueSpeaksTheLastCrewmatesDialogue)
{
    struct Case
    {
        std::uint16_t rescuedBefore;
        const Dialogue* expected;
    };
    // Opening the pod adds one to the total: 10 before makes this the eleventh rescue, with the
    // pod's own lines, and 11 makes it the twelfth. The case of 40 shows that later rescues keep
    // the last crewmate's lines, so the choice is not made for exactly twelve.
    for (const Case& c :
         {Case{0, DialogueTable::Find("dg_lv2_first")}, Case{10, DialogueTable::Find("dg_lv2_first")},
          Case{11, &DialogueTable::LastCrewmateDialogue}, Case{40, &DialogueTable::LastCrewmateDialogue}})
    {
        SCOPED_TRACE(c.rescuedBefore);
        // A pod opens only once, so each case needs a new world with a closed pod and a sleeping
        // crewmate.
        SetUp();
        // The total is set after SetUp, which registers a new manager, and before Activate, which
        // counts the rescue.
        crewmates->rescuedTotal = c.rescuedBefore;
        podComponent->Activate();
        // The crewmate must be awake before the dialogue frame comes. Each event gets a frame of
        // its own, as in the state test.
        Kiv::Event::Dispatch(GameEvent::CrewmateWakeUp{crewmate->index});
        Frame();
        Kiv::Event::Dispatch(GameEvent::CrewmateFrameEventDialogue{});
        Frame();
        EXPECT_EQ(dialogues->GetCurrentDialogue(), c.expected);
        TearDown();
    }
}
}  // namespace
