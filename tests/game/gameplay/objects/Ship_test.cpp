#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/event/Event.h"
#include "engine/core/events/GameEvents.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshVertex.h"
#include "engine/render/Submesh.h"
#include "engine/world/Actor.h"
#include "engine/world/components/CameraComponent.h"
#include "engine/world/components/MeshComponent.h"
#include "engine/world/components/RigidBodyComponent.h"
#include "game/gameplay/camera/CameraKeyframe.h"
#include "game/gameplay/dialogue/DialogueTable.h"
#include "game/gameplay/objects/CrewmateShipComponent.h"
#include "game/gameplay/objects/ShipComponent.h"
#include "tests/game/gameplay/objects/LevelObjectsWorld.h"
#include "tests/support/EstimateBounds.h"

namespace
{
using LevelObjectsTest::LevelObjectsWorld;
using LevelObjectsTest::Recorded;
using LevelObjectsTest::Vec3;

const Vec3 WreckAt{3000.0f, 0.0f, 0.0f};
const Vec3 WaitingAt{2500.0f, 0.0f, 800.0f};
const Vec3 CameraAt{0.0f, 500.0f, -1500.0f};

class Ship : public LevelObjectsWorld
{
protected:
    // The hub's ship: a static wreck piece, the touch trigger, the crewmate waiting beside it and the
    // camera. The game's totals are set before the ship copies them at spawn.
    void BuildHub(std::uint16_t crewmateTotal, std::uint16_t collectibleTotal)
    {
        crewmates->crewmateTotal = crewmateTotal;
        collectibles->collectibleTotal = collectibleTotal;
        wreck = &Spawn({"ship"}, WreckAt);
        AddBody(*wreck, PhysXActorType::Static);
        wreck->isStatic = true;
        touch = &Spawn({"ship"}, {3000.0f, 100.0f, -600.0f});
        AddBody(*touch, PhysXActorType::Trigger);
        ship = touch->GetComponent<ShipComponent>();
        waiting = &Spawn({"crewmateship"}, WaitingAt);
        camera = &Spawn({"camera"}, CameraAt, false);
        SpawnPlayer({0.0f, 0.0f, 0.0f});
    }

    static void AddBody(Actor& actor, PhysXActorType type)
    {
        PhysXComponentRecord box;
        box.actorType = type;
        box.geometryType = PhysXGeometryType::Box;
        box.boxSize = {300.0f, 300.0f, 300.0f};
        actor.AddComponent<RigidBodyComponent>(box);
    }

    void WalkInto() { MovePlayer({3000.0f, 0.0f, -600.0f}); }
    void WalkAway() { MovePlayer({0.0f, 0.0f, 0.0f}); }

    Actor* wreck = nullptr;
    Actor* touch = nullptr;
    Actor* waiting = nullptr;
    Actor* camera = nullptr;
    ShipComponent* ship = nullptr;
};

// Spawned next to the ship, the player must first go more than 2000 away before a touch plays the
// sequence, and again after every sequence.
TEST_F(Ship, TouchPlaysTheSequenceOnlyOnceArmedByGoingAway)
{
    BuildHub(2, 10);
    Recorded<GameEvent::CameraEvent> shots;
    Recorded<GameEvent::PlayDialogue> played;
    MovePlayer({2900.0f, 0.0f, -200.0f});
    Frame(2);
    WalkInto();
    Frame(2);
    EXPECT_TRUE(shots.seen.empty()) << "never away yet";
    EXPECT_FALSE(ship->armed);

    struct Row
    {
        const char* step;
        std::size_t shots;
    };
    const std::vector<Row> rows = {{"away", 0}, {"into", 1}, {"out, near", 1},
                                   {"into", 1}, {"away", 1}, {"into", 2}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.step);
        const std::string step = row.step;
        if (step == "away")
        {
            WalkAway();
        }
        else if (step == "into")
        {
            WalkInto();
        }
        else
        {
            MovePlayer({2900.0f, 0.0f, 600.0f});
        }
        Frame(2);
        EXPECT_EQ(shots.seen.size(), row.shots);
    }
    EXPECT_EQ(played.seen.size(), 2u);
    ASSERT_FALSE(shots.seen.empty());
    const std::vector<CameraKeyframe>& keys = shots.seen[0].myKeyframes;
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].myTime, 0.0f);
    EXPECT_FALSE(keys[0].myUsePosition);
    EXPECT_EQ(keys[1].myTime, 1.0f);
    EXPECT_TRUE(keys[1].myPauseHere);
    EXPECT_TRUE(keys[1].myName.empty());
}

// The dialogue of a sequence by the rescued and collected counts (first match wins; strict rows kept), and
// where the camera turns: to the wreck where it stands, whatever the progress (a wreck that draws nothing is
// looked at from where the camera is). With the whole crew rescued and too little scrap the ship says that
// scrap is missing, before the rows that count the crew (as the sample game's two crewmates would otherwise
// hear "half of the crew").
TEST_F(Ship, SequenceChoosesItsDialogueByTheProgress)
{
    struct Case
    {
        std::uint16_t crewmateTotal;
        std::uint16_t collectibleTotal;
        std::uint16_t rescued;
        std::uint16_t collected;
        const Dialogue* expected;  // null: the previous dialogue stays
        bool launch;
    };
    const std::vector<Case> cases = {
        {12, 20, 0, 0, &DialogueTable::ShipAloneDialogue, false},
        {12, 20, 1, 0, &DialogueTable::ShipFirstCrewmateDialogue, false},
        {12, 20, 5, 0, &DialogueTable::ShipHalfCrewDialogue, false},
        {12, 20, 6, 0, &DialogueTable::ShipHalfCrewDialogue, false},
        {12, 20, 7, 0, &DialogueTable::ShipCrewMissingDialogue, false},
        {12, 20, 10, 20, &DialogueTable::ShipCrewMissingDialogue, false},
        {12, 20, 11, 20, nullptr, false},
        {12, 20, 12, 9, &DialogueTable::ShipScrapMissingDialogue, false},
        {12, 20, 12, 10, &DialogueTable::ShipLaunchDialogue, true},
        {12, 21, 12, 10, &DialogueTable::ShipLaunchDialogue, true},
        {12, 21, 12, 9, &DialogueTable::ShipScrapMissingDialogue, false},
        {12, 20, 13, 30, &DialogueTable::ShipLaunchDialogue, true},
        {12, 20, 9999, 9, &DialogueTable::ShipScrapMissingDialogue, false},
        // The sample game: two crewmates, 28 scrap of which 14 are needed.
        {2, 28, 0, 12, &DialogueTable::ShipAloneDialogue, false},
        {2, 28, 1, 12, &DialogueTable::ShipFirstCrewmateDialogue, false},
        {2, 28, 1, 14, &DialogueTable::ShipFirstCrewmateDialogue, false},
        {2, 28, 2, 12, &DialogueTable::ShipScrapMissingDialogue, false},
        {2, 28, 2, 0, &DialogueTable::ShipScrapMissingDialogue, false},
        {2, 28, 2, 14, &DialogueTable::ShipLaunchDialogue, true},
        {1, 28, 1, 13, &DialogueTable::ShipScrapMissingDialogue, false},
        // A game without crewmates: nobody to rescue, and the count rows as ever.
        {0, 28, 0, 13, &DialogueTable::ShipAloneDialogue, false},
        {0, 28, 9999, 13, &DialogueTable::ShipScrapMissingDialogue, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.crewmateTotal << " " << c.collectibleTotal << " " << c.rescued
                                        << " " << c.collected);
        SetUp();
        BuildHub(c.crewmateTotal, c.collectibleTotal);
        Recorded<GameEvent::CameraEvent> shots;
        dialogues->SetDialogue(&DialogueTable::DefaultCrewmateDialogue);
        crewmates->rescuedTotal = c.rescued;
        collectibles->collectedTotal = c.collected;
        Frame();  // the waiting crewmate takes its place
        EXPECT_EQ(ship->IsWon(), c.launch);
        ship->PlayLaunchSequence();
        EXPECT_EQ(dialogues->GetCurrentDialogue(),
                  c.expected != nullptr ? c.expected : &DialogueTable::DefaultCrewmateDialogue);
        EXPECT_EQ(ship->launchDialoguePlaying, c.launch);
        ASSERT_EQ(shots.seen.size(), 1u);
        const CameraKeyframe& shown = shots.seen[0].myKeyframes[1];
        EXPECT_EQ(shown.myPosition, CameraAt);
        const Vec3 forward = shown.myRotation.GetForward();
        // Two normalised directions (the refined estimate's error each), and the dot product's roundings.
        // The wreck where it stands now (mended and lowered once the game is won).
        const Vec3 wreckNow = wreck->transform.GetPosition();
        EXPECT_NEAR(forward.Dot((wreckNow - CameraAt).GetNormalized()), 1.0f,
                    2.0f * EstimateBounds::kNormalised + 4.0f * EstimateBounds::kRounding);
        TearDown();
    }
}

// A wreck that draws a model: the camera comes over to it broadside, on the side it stands, FramingElevation
// up from the middle of what the model draws (the model's own bounds hold its origin, far from the wreck it
// draws), and just far enough out for the whole model to stand in its picture (its field of view is left as
// it is) above the dialogue's panel, its middle at MiddleHeight of the picture. The hull is 400 long, 100
// wide and 80 high, lies at 30 degrees across the ground, and is seen from either side, the camera off its
// middle.
TEST_F(Ship, TheCameraComesOverToShowTheHull)
{
    BuildHub(2, 10);
    const float lies = 30.0f * std::numbers::pi_v<float> / 180.0f;
    const Vec3 along{std::sin(lies), 0.0f, std::cos(lies)};
    const Vec3 across{std::cos(lies), 0.0f, -std::sin(lies)};
    const Vec3 drawnMiddle{600.0f, 300.0f, 200.0f};
    std::vector<MeshVertex> vertices(8);
    Mesh::Bounds withOrigin;
    for (int corner = 0; corner < 8; ++corner)
    {
        const Vec3 p = drawnMiddle + along * ((corner & 1) != 0 ? 200.0f : -200.0f) +
                       across * ((corner & 2) != 0 ? 50.0f : -50.0f) +
                       Vec3{0.0f, (corner & 4) != 0 ? 40.0f : -40.0f, 0.0f};
        vertices[static_cast<std::size_t>(corner)].position[0] = p.x;
        vertices[static_cast<std::size_t>(corner)].position[1] = p.y;
        vertices[static_cast<std::size_t>(corner)].position[2] = p.z;
        for (int axis = 0; axis < 3; ++axis)
        {
            withOrigin.max[axis] =
                std::max(withOrigin.max[axis], vertices[static_cast<std::size_t>(corner)].position[axis]);
        }
    }
    const Vec3 middle = WreckAt + drawnMiddle;
    std::vector<Submesh> submeshes(1);
    std::vector<std::uint32_t> indices = {0, 1, 2};
    auto mesh = std::make_shared<Mesh>();
    mesh->InitWithBounds("hull", submeshes, vertices, indices, withOrigin);
    wreck->EmplaceComponent<MeshComponent>(mesh);

    // The camera as the orbit leaves it, 60 degrees across a 16:9 picture: the picture's half width and
    // height at unit depth.
    const auto& projection = camera->EmplaceComponent<CameraComponent>(60.0f, 1.0f, 350000.0f, 640u, 360u)
                                 ->GetProjection()
                                 .GetProjection();
    const float tanHalfWidth = 1.0f / projection(0, 0);
    const float tanHalfHeight = 1.0f / projection(1, 1);
    // Where the pose puts a point in the picture, as shares of its width and height from its top left.
    const auto inPicture = [&](const CommonUtilities::Matrix4x4<float>& pose, const Vec3& point)
    {
        const Vec3 to = point - pose.GetPosition();
        const float depth = to.Dot(pose.GetForward().GetNormalized());
        return std::pair{0.5f + 0.5f * to.Dot(pose.GetRight().GetNormalized()) / (depth * tanHalfWidth),
                         0.5f - 0.5f * to.Dot(pose.GetUp().GetNormalized()) / (depth * tanHalfHeight)};
    };
    const float rimAcross = 0.5f * ShipComponent::FramingRim;
    // The camera's distance is found to within a unit of some 1,500 out: a point of the picture moves by less
    // than a thousandth of it for that (and far less for float roundings of the pose).
    constexpr float SamePlace = 1e-3f;
    for (const float side : {1.0f, -1.0f})
    {
        SCOPED_TRACE(side > 0.0f ? "camera on the across side" : "camera on the other side");
        camera->transform.SetPosition(middle + across * (side * 2000.0f) + along * 700.0f +
                                      Vec3{0.0f, 400.0f, 0.0f});
        Recorded<GameEvent::CameraEvent> shots;
        ship->PlayLaunchSequence();
        ASSERT_EQ(shots.seen.size(), 1u);
        const CameraKeyframe& shown = shots.seen[0].myKeyframes[1];
        EXPECT_TRUE(shown.myUsePosition);
        EXPECT_EQ(shown.myPosition, shown.myRotation.GetPosition());
        // Broadside on the camera's side, FramingElevation up.
        const Vec3 out = shown.myPosition - middle;
        const Vec3 flat = Vec3{out.x, 0.0f, out.z}.GetNormalized();
        EXPECT_NEAR(flat.Dot(across * side), 1.0f,
                    2.0f * EstimateBounds::kNormalised + 4.0f * EstimateBounds::kRounding);
        EXPECT_NEAR(std::atan2(out.y, Vec3{out.x, 0.0f, out.z}.Length()), ShipComponent::FramingElevation,
                    SamePlace);
        // The middle in the middle across, MiddleHeight down; every corner inside the rim and above the
        // panel; 2% closer, some corner leaves that.
        const auto [middleX, middleY] = inPicture(shown.myRotation, middle);
        EXPECT_NEAR(middleX, 0.5f, SamePlace);
        EXPECT_NEAR(middleY, ShipComponent::MiddleHeight, SamePlace);
        const auto fits = [&](const CommonUtilities::Matrix4x4<float>& pose)
        {
            bool all = !mesh->vertices.empty();
            for (const MeshVertex& vertex : mesh->vertices)
            {
                const auto [x, y] = inPicture(
                    pose, WreckAt + Vec3{vertex.position[0], vertex.position[1], vertex.position[2]});
                all = all && x >= rimAcross - SamePlace && x <= 1.0f - rimAcross + SamePlace &&
                      y >= rimAcross - SamePlace &&
                      y <= ShipComponent::PictureAbovePanel - rimAcross + SamePlace;
            }
            return all;
        };
        EXPECT_TRUE(fits(shown.myRotation)) << "the hull stands in the picture above the panel";
        CommonUtilities::Matrix4x4<float> closer = shown.myRotation;
        closer.SetPosition(middle + out * 0.98f);
        EXPECT_FALSE(fits(closer)) << "the camera stands no further out than it needs";
        EXPECT_TRUE(shown.myPauseHere);
    }
}

// The end of the launch dialogue wins the game, once; a resume while another dialogue shows does not.
TEST_F(Ship, LaunchDialoguesEndWinsTheGame)
{
    BuildHub(2, 10);
    Recorded<GameEvent::GameWon> won;
    crewmates->rescuedTotal = 1;
    ship->PlayLaunchSequence();
    Kiv::Event::Dispatch(GameEvent::CameraEventResume{});
    EXPECT_TRUE(won.seen.empty()) << "the first-crewmate dialogue ended";

    crewmates->rescuedTotal = 2;
    collectibles->collectedTotal = 5;
    ship->PlayLaunchSequence();
    ASSERT_EQ(dialogues->GetCurrentDialogue(), &DialogueTable::ShipLaunchDialogue);
    EXPECT_TRUE(won.seen.empty()) << "not before the dialogue ends";
    // Every piece of the ship hears the dialogue (the wreck, its second piece and the trigger), yet its
    // end wins once: one outro.
    Actor& wings = Spawn({"ship"}, WreckAt);
    AddBody(wings, PhysXActorType::Static);
    Kiv::Event::Dispatch(GameEvent::PlayDialogue{});
    ASSERT_TRUE(wings.GetComponent<ShipComponent>()->launchDialoguePlaying);
    Kiv::Event::Dispatch(GameEvent::CameraEventResume{});
    EXPECT_EQ(won.seen.size(), 1u);
    Kiv::Event::Dispatch(GameEvent::CameraEventResume{});
    EXPECT_EQ(won.seen.size(), 1u) << "once per launch dialogue";
    for (Actor* piece : {wreck, touch, &wings})
    {
        EXPECT_FALSE(piece->GetComponent<ShipComponent>()->launchDialoguePlaying);
    }
    // Shown again, the launch dialogue wins again when it ends, again once.
    Kiv::Event::Dispatch(GameEvent::PlayDialogue{});
    Kiv::Event::Dispatch(GameEvent::CameraEventResume{});
    EXPECT_EQ(won.seen.size(), 2u);
}

// Once the game is won, the ship's update turns and lowers the static wreck once; a body that is not static
// keeps its pose.
TEST_F(Ship, WonShipRepositionsItsWreckOnce)
{
    BuildHub(2, 10);
    const auto triggerPose = touch->transform;
    Frame(2);
    EXPECT_FALSE(ship->piecesRepositioned);
    EXPECT_EQ(wreck->transform.GetPosition(), WreckAt);
    crewmates->rescuedTotal = 2;
    collectibles->collectedTotal = 5;
    Frame();
    EXPECT_TRUE(ship->piecesRepositioned);
    const Vec3 lowered = WreckAt + Vec3{0.0f, -1450.0f, 0.0f};
    EXPECT_EQ(wreck->transform.GetPosition(), lowered);
    // 210 degrees about z, 3 about x, 180 about y.
    EXPECT_NEAR(wreck->transform.GetUp().y, std::cos(3.6651914f) * std::cos(0.05235988f), 1e-5f);
    CommonUtilities::Matrix4x4<float> pose;
    wreck->GetComponent<RigidBodyComponent>()->GetTransform(pose);
    EXPECT_EQ(pose.GetPosition(), lowered);
    EXPECT_EQ(touch->transform, triggerPose);
    const auto turned = wreck->transform;
    Frame(3);
    EXPECT_EQ(wreck->transform, turned);
}

// The crewmate beside the ship stays far away until the first rescue, then stands at home.
TEST_F(Ship, WaitingCrewmateAppearsWithTheFirstRescue)
{
    BuildHub(2, 10);
    EXPECT_EQ(waiting->transform.GetPosition(), WaitingAt * 10000.0f);
    Frame();
    EXPECT_EQ(waiting->transform.GetPosition(), WaitingAt * 100000.0f);
    crewmates->AddRescued("lv02", 0);
    EXPECT_EQ(waiting->transform.GetPosition(), WaitingAt) << "the first rescue's event brings it at once";
    Frame();
    EXPECT_EQ(waiting->transform.GetPosition(), WaitingAt);
}
}  // namespace
