#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/ServiceRegistry.h"
#include "engine/core/event/Event.h"
#include "engine/core/events/GameEvents.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshVertex.h"
#include "engine/render/Submesh.h"
#include "engine/world/Actor.h"
#include "engine/world/components/CameraComponent.h"
#include "engine/world/components/MeshComponent.h"
#include "engine/world/components/RigidBodyComponent.h"
#include "game/gameplay/InterfacePanels.h"
#include "game/gameplay/camera/CameraKeyframe.h"
#include "game/gameplay/dialogue/DialogueTable.h"
#include "game/gameplay/objects/CrewmateShipComponent.h"
#include "game/gameplay/objects/ShipComponent.h"
#include "game/gameplay/objects/ShipFraming.h"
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

// The interface's panels as the sample interface has them (800 x 450 units): the HUD's at the top left, the
// dialogue's along the bottom.
InterfacePanels SamplePanels()
{
    InterfacePanels panels;
    panels.hud = {16.0f / 800.0f, 16.0f / 450.0f, 236.0f / 800.0f, 108.0f / 450.0f};
    panels.dialogue = {100.0f / 800.0f, 320.0f / 450.0f, 700.0f / 800.0f, 430.0f / 450.0f};
    return panels;
}

// Whether the triangle's corners (places in the picture) and the rectangle share a point: a corner of one
// inside the other, or an edge of one crossing an edge of the other.
bool TriangleMeetsRectangle(const std::array<std::pair<float, float>, 3>& t,
                            const InterfacePanels::Rectangle& r)
{
    using Point = std::pair<float, float>;
    const auto cross = [](const Point& o, const Point& a, const Point& b)
    { return (a.first - o.first) * (b.second - o.second) - (a.second - o.second) * (b.first - o.first); };
    const std::array<Point, 4> corners = {Point{r.left, r.top}, Point{r.right, r.top},
                                          Point{r.right, r.bottom}, Point{r.left, r.bottom}};
    for (const Point& p : t)
    {
        if (p.first >= r.left && p.first <= r.right && p.second >= r.top && p.second <= r.bottom)
        {
            return true;
        }
    }
    for (const Point& c : corners)
    {
        const float a = cross(t[0], t[1], c);
        const float b = cross(t[1], t[2], c);
        const float d = cross(t[2], t[0], c);
        if ((a >= 0.0f && b >= 0.0f && d >= 0.0f) || (a <= 0.0f && b <= 0.0f && d <= 0.0f))
        {
            return true;
        }
    }
    for (std::size_t i = 0; i < 3; ++i)
    {
        for (std::size_t j = 0; j < 4; ++j)
        {
            const Point& p = t[i];
            const Point& q = t[(i + 1) % 3];
            const Point& u = corners[j];
            const Point& v = corners[(j + 1) % 4];
            if (cross(p, q, u) * cross(p, q, v) <= 0.0f && cross(u, v, p) * cross(u, v, q) <= 0.0f)
            {
                return true;
            }
        }
    }
    return false;
}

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

    // The wreck draws a model of these points (from the wreck's place) and triangles; its own bounds hold
    // its origin, far from what it draws, as a ship piece's do. The camera as the orbit leaves it, 60 degrees
    // across a 16:9 picture.
    void GiveTheWreck(const std::vector<Vec3>& points, std::vector<std::uint32_t> indices)
    {
        std::vector<MeshVertex> vertices(points.size());
        Mesh::Bounds withOrigin;
        for (std::size_t i = 0; i < points.size(); ++i)
        {
            vertices[i].position[0] = points[i].x;
            vertices[i].position[1] = points[i].y;
            vertices[i].position[2] = points[i].z;
            for (int axis = 0; axis < 3; ++axis)
            {
                withOrigin.max[axis] = std::max(withOrigin.max[axis], vertices[i].position[axis]);
            }
        }
        std::vector<Submesh> submeshes(1);
        submeshes[0].VertexCount = static_cast<std::uint32_t>(vertices.size());
        submeshes[0].IndexCount = static_cast<std::uint32_t>(indices.size());
        model = std::make_shared<Mesh>();
        model->InitWithBounds("hull", submeshes, vertices, indices, withOrigin);
        wreck->EmplaceComponent<MeshComponent>(model);
        const auto& projection = camera->EmplaceComponent<CameraComponent>(60.0f, 1.0f, 350000.0f, 640u, 360u)
                                     ->GetProjection()
                                     .GetProjection();
        // The picture's half width and height at unit depth.
        tanHalfWidth = 1.0f / projection(0, 0);
        tanHalfHeight = 1.0f / projection(1, 1);
    }

    // Where the pose puts a point in the picture, as shares of its width and height from its top left.
    std::pair<float, float> InPicture(const CommonUtilities::Matrix4x4<float>& pose, const Vec3& point) const
    {
        const Vec3 to = point - pose.GetPosition();
        const float depth = to.Dot(pose.GetForward().GetNormalized());
        return {0.5f + 0.5f * to.Dot(pose.GetRight().GetNormalized()) / (depth * tanHalfWidth),
                0.5f - 0.5f * to.Dot(pose.GetUp().GetNormalized()) / (depth * tanHalfHeight)};
    }

    // Seen from the pose, every vertex of the model stands inside the picture's rim and above the dialogue's
    // panel by the rim, and no triangle reaches into the HUD's panel or its rim (of the panels given).
    bool Fits(const CommonUtilities::Matrix4x4<float>& pose, const InterfacePanels& panels) const
    {
        const float rim = 0.5f * ShipFraming::Rim;
        const float lowest = panels.dialogue.Empty() ? 1.0f : panels.dialogue.top;
        bool all = !model->vertices.empty();
        std::vector<std::pair<float, float>> places;
        for (const MeshVertex& vertex : model->vertices)
        {
            const auto [x, y] =
                InPicture(pose, WreckAt + Vec3{vertex.position[0], vertex.position[1], vertex.position[2]});
            places.emplace_back(x, y);
            all = all && x >= rim - SamePlace && x <= 1.0f - rim + SamePlace && y >= rim - SamePlace &&
                  y <= lowest - rim + SamePlace;
        }
        if (!panels.hud.Empty())
        {
            const InterfacePanels::Rectangle hud{
                panels.hud.left - rim + SamePlace, panels.hud.top - rim + SamePlace,
                panels.hud.right + rim - SamePlace, panels.hud.bottom + rim - SamePlace};
            for (std::size_t i = 0; i + 3 <= model->indices.size(); i += 3)
            {
                all =
                    all && !TriangleMeetsRectangle({places[model->indices[i]], places[model->indices[i + 1]],
                                                    places[model->indices[i + 2]]},
                                                   hud);
            }
        }
        return all;
    }

    // From either side of the model (the camera off its middle): broadside on the camera's side, Elevation
    // up from the middle of what the model draws, that middle in the middle across and MiddleHeight down;
    // the model fits, and 2% closer it does not.
    void ExpectFramed(const Vec3& drawnMiddle, const Vec3& along, const Vec3& across,
                      const InterfacePanels& panels)
    {
        const Vec3 middle = WreckAt + drawnMiddle;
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
            const Vec3 out = shown.myPosition - middle;
            const Vec3 flat = Vec3{out.x, 0.0f, out.z}.GetNormalized();
            EXPECT_NEAR(flat.Dot(across * side), 1.0f,
                        2.0f * EstimateBounds::kNormalised + 4.0f * EstimateBounds::kRounding);
            EXPECT_NEAR(std::atan2(out.y, Vec3{out.x, 0.0f, out.z}.Length()), ShipFraming::Elevation,
                        SamePlace);
            const auto [middleX, middleY] = InPicture(shown.myRotation, middle);
            EXPECT_NEAR(middleX, 0.5f, SamePlace);
            EXPECT_NEAR(middleY, ShipFraming::MiddleHeight, SamePlace);
            EXPECT_TRUE(Fits(shown.myRotation, panels))
                << "the model stands in the picture, clear of the panels";
            CommonUtilities::Matrix4x4<float> closer = shown.myRotation;
            closer.SetPosition(middle + out * 0.98f);
            EXPECT_FALSE(Fits(closer, panels)) << "the camera stands no further out than it needs";
            EXPECT_TRUE(shown.myPauseHere);
        }
    }

    // The camera's distance is found to within a unit of some 1,500 out: a point of the picture moves by
    // less than a thousandth of it for that (and far less for float roundings of the pose).
    static constexpr float SamePlace = 1e-3f;
    std::shared_ptr<Mesh> model;
    float tanHalfWidth = 0.0f;
    float tanHalfHeight = 0.0f;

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

// The hull (400 long, 100 wide and 80 high) lies at 30 degrees across the ground, its model's middle far
// from the wreck's place.
const float Lies = 30.0f * std::numbers::pi_v<float> / 180.0f;
const Vec3 Along{std::sin(Lies), 0.0f, std::cos(Lies)};
const Vec3 Across{std::cos(Lies), 0.0f, -std::sin(Lies)};
const Vec3 DrawnMiddle{600.0f, 300.0f, 200.0f};

std::vector<Vec3> HullCorners()
{
    std::vector<Vec3> corners;
    for (int corner = 0; corner < 8; ++corner)
    {
        corners.push_back(DrawnMiddle + Along * ((corner & 1) != 0 ? 200.0f : -200.0f) +
                          Across * ((corner & 2) != 0 ? 50.0f : -50.0f) +
                          Vec3{0.0f, (corner & 4) != 0 ? 40.0f : -40.0f, 0.0f});
    }
    return corners;
}

// A wreck that draws a model: the camera comes over to it broadside, on the side it stands, Elevation up
// from the middle of what the model draws (the model's own bounds hold its origin, far from the wreck it
// draws), and just far enough out for the whole model to stand in its picture (its field of view is left as
// it is) above the dialogue's panel, its middle at MiddleHeight of the picture; without an interface, down
// to the picture's rim.
TEST_F(Ship, TheCameraComesOverToShowTheHull)
{
    BuildHub(2, 10);
    GiveTheWreck(HullCorners(), {0, 1, 2});
    {
        SCOPED_TRACE("without an interface");
        ExpectFramed(DrawnMiddle, Along, Across, InterfacePanels{});
    }
    InterfacePanels dialogueOnly = SamplePanels();
    dialogueOnly.hud = {};
    Kiv::ServiceRegistry::Register(std::make_unique<InterfacePanels>(dialogueOnly), true);
    SCOPED_TRACE("with the dialogue's panel");
    ExpectFramed(DrawnMiddle, Along, Across, dialogueOnly);
}

// A ship with two fins on its hull, each rising from the hull's end to a point over its middle third: framed
// by its vertices alone, the fin's edge from the hull's end up to its tip would cross the HUD's panel at the
// picture's top left. From either side, no triangle reaches into the HUD's panel or its rim, and 2% closer
// one would.
TEST_F(Ship, TheWholeShipStandsClearOfTheHudPanel)
{
    BuildHub(2, 10);
    std::vector<Vec3> points = HullCorners();
    const Vec3 top{0.0f, 40.0f, 0.0f};
    for (const float end : {-1.0f, 1.0f})
    {
        points.push_back(DrawnMiddle + Along * (200.0f * end) + top);
        points.push_back(DrawnMiddle + top);
        points.push_back(DrawnMiddle + Along * (100.0f * end) + Vec3{0.0f, 150.0f, 0.0f});
    }
    GiveTheWreck(points, {0, 1, 2, 1, 3, 2, 4, 5, 6, 5, 7, 6, 8, 9, 10, 11, 12, 13});
    Kiv::ServiceRegistry::Register(std::make_unique<InterfacePanels>(SamplePanels()), true);
    // The middle of the box round the hull and the fins.
    ExpectFramed(DrawnMiddle + Vec3{0.0f, 55.0f, 0.0f}, Along, Across, SamplePanels());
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
