#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "engine/world/Actor.h"
#include "engine/world/physics/RaycastQuery.h"
#include "engine/world/physics/SceneQueryFilter.h"
#include "game/gameplay/camera/CameraCollisionComponent.h"
#include "game/gameplay/camera/CameraOrbitComponent.h"
#include "game/gameplay/camera/CameraSeeThrough.h"
#include "tests/game/gameplay/GameplayFixture.h"
#include "tests/game/gameplay/camera/CameraView.h"
#include "tests/game/gameplay/camera/PlayerBody.h"

// The orbit camera where an obstacle leaves it little room behind the player: played with the real player,
// camera rig and Bullet world, frame by frame, and measured against the player's drawn body.
namespace
{
using GameTest::GameplayFixture;
using GameTest::PlayerBody;
using namespace GameTest::CameraView;
using Vec3 = GameplayFixture::Vec3;
constexpr float RoomDegree = 0.017453292f;
// Over the head, the helmet at the picture's foot leaves the rest to what lies ahead.
constexpr float MostOfThePictureForTheHead = 0.25f;

// The hub's floor, stone ledge and the ramp up to it, as the level file held them when the camera was found
// inside the player beside the ramp.
const char* const HubFloor =
    R"({"Name": "Floor", "Archetype": "StaticMeshActor", "Transform": [60.0, 0.0, 0.0, 0.0, 0.0, 60.0, 0.0, 0.0,)"
    R"( 0.0, 0.0, 6.0, 0.0, 0.0, 0.0, -300.0, 1.0], "Tags": [], "Components": [{"Name": "Mesh", "TypeID": 1,)"
    R"( "Mesh": "Cube", "ContentPath": "/Engine/BasicShapes/Cube", "Materials": ["M_Grass"]}, {"Name": "Body",)"
    R"( "TypeID": -1, "CustomType": "PhysX_C", "Properties": [{"Name": "ActorType", "Value": "Static"},)"
    R"( {"Name": "PhysicsGeometryType", "Value": "Box"}, {"Name": "BoxSize", "Value": {"x": 3000.0,)"
    R"( "y": 3000.0, "z": 300.0}}]}]})";
const char* const HubLedge =
    R"({"Name": "Ledge", "Archetype": "StaticMeshActor", "Transform": [12.0, 0.0, 0.0, 0.0, 0.0, 10.0, 0.0, 0.0,)"
    R"( 0.0, 0.0, 5.5, 0.0, 0.0, 2400.0, 175.0, 1.0], "Tags": ["ledge"], "Components": [{"Name": "Mesh",)"
    R"( "TypeID": 1, "Mesh": "Cube", "ContentPath": "/Engine/BasicShapes/Cube", "Materials": ["M_Stone"]},)"
    R"( {"Name": "Body", "TypeID": -1, "CustomType": "PhysX_C", "Properties": [{"Name": "ActorType",)"
    R"( "Value": "Static"}, {"Name": "PhysicsGeometryType", "Value": "Box"}, {"Name": "BoxSize", "Value":)"
    R"( {"x": 600.0, "y": 500.0, "z": 275.0}}]}]})";
const char* const HubRamp =
    R"({"Name": "LedgeRamp", "Archetype": "StaticMeshActor", "Transform": [6.0, 0.0, 0.0, 0.0, 0.0, 10.0, 4.5,)"
    R"( 0.0, 0.0, -1.7235, 3.8301, 0.0, 0.0, 1486.1766, 33.4965, 1.0], "Tags": [], "Components": [{"Name":)"
    R"( "Mesh", "TypeID": 1, "Mesh": "Cube", "ContentPath": "/Engine/BasicShapes/Cube", "Materials":)"
    R"( ["M_Sand"]}, {"Name": "Body", "TypeID": -1, "CustomType": "PhysX_C", "Properties": [{"Name":)"
    R"( "ActorType", "Value": "Static"}, {"Name": "PhysicsGeometryType", "Value": "Box"}, {"Name":)"
    R"( "BoxSize", "Value": {"x": 300.0, "y": 548.2928, "z": 210.0}}]}]})";

class CameraRoom : public GameplayFixture
{
protected:
    CameraOrbitComponent& Orbit() const { return *camera->GetComponent<CameraOrbitComponent>(); }
    float LookDistance() const { return (camera->transform.GetPosition() - Orbit().GetLookPoint()).Length(); }

    // Runs the frames. In every one the camera stands outside every static body and outside the player's
    // body, looking down no less than the look input and no steeper than it may; once it has had a second to
    // settle, the player is in its picture and nothing but thin things (drawn see-through) stands between.
    void Watch(float seconds, float frameSeconds, const std::string& label)
    {
        const int frames = static_cast<int>(std::lround(seconds / frameSeconds));
        const int settle = static_cast<int>(std::lround(1.0f / frameSeconds));
        for (int frame = 0; frame < frames; ++frame)
        {
            Frame(frameSeconds);
            const std::string at = label + ", frame " + std::to_string(frame);
            EXPECT_FALSE(InsideAStaticBody(*camera)) << at << ": the camera is inside a body";
            EXPECT_GE(body.Clearance(player->transform, camera->transform.GetPosition()), NearPlane)
                << at << ": the camera is inside the player";
            EXPECT_GE(PitchDegrees(*camera), Orbit().myPitch / RoomDegree - SamePitchDegrees)
                << at << ": looking up from the look input's pitch";
            EXPECT_LE(PitchDegrees(*camera), Orbit().myMaxPitch + SamePitchDegrees)
                << at << ": looking down steeper than the look input may";
            if (frame >= settle)
            {
                EXPECT_TRUE(SeesPlayer(*camera, body, *player)) << at << ": the player is out of view";
                EXPECT_FALSE(HiddenBehindStatic(*camera, Orbit().GetLookPoint(), player))
                    << at << ": something hides the player";
            }
            if (HasFailure())
            {
                break;
            }
        }
    }

    const PlayerBody body;
};

// The spot of the report: the player on the grass beside the ramp's side (the ramp's face 20 away, its top
// far above the head), the stone ledge's face 267 to the east.
struct HubCase
{
    const char* name;
    float yawDegrees;  // where the camera looks; it sits behind the player the other way
    float frameSeconds;
};

void PrintTo(const HubCase& c, std::ostream* out)
{
    *out << c.name;
}

class HubRampSide : public CameraRoom, public testing::WithParamInterface<HubCase>
{
};

TEST_P(HubRampSide, TheCameraStaysOutOfThePlayerAndSeesIt)
{
    const HubCase& c = GetParam();
    ASSERT_TRUE(body.IsLoaded());
    SpawnActorJson(HubFloor);
    SpawnActorJson(HubLedge);
    SpawnActorJson(HubRamp);
    SpawnPlayer({1632.8f, 0.0f, 320.0f});
    Orbit().SetYaw(c.yawDegrees * RoomDegree);
    Watch(4.0f, c.frameSeconds, c.name);
    EXPECT_NEAR(CapsuleFoot().z, 320.0f, 1.0f) << "the player stood still";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HubRampSide,
    testing::Values(HubCase{"looking north, the ramp behind", 0.0f, 1.0f / 60.0f},
                    HubCase{"looking north-east, the ramp behind as reported", 46.8f, 1.0f / 60.0f},
                    HubCase{"looking north-east at 15 frames a second", 46.8f, 1.0f / 15.0f},
                    HubCase{"looking west, the ledge's face behind", -90.0f, 1.0f / 60.0f},
                    HubCase{"looking south, nothing behind", 180.0f, 1.0f / 60.0f}),
    [](const testing::TestParamInfo<HubCase>& info) { return "Case" + std::to_string(info.index); });

// The player with its back to a wall 10 m wide (x) and 1 m thick, the camera behind it, then walking away.
// Over a low wall the camera stays far out behind; in front of a tall one with room behind the player it
// stays at the look input's pitch and moves aside, past the shoulder; with the player's back against a tall
// wall it has to go over the head, and looks down at it from high enough that the head does not fill the
// picture (just clear of the body, the antenna's tip stood a few units from the lens).
enum class WallView
{
    Behind,
    PastTheShoulder,
    OverTheHead,
};

struct WallCase
{
    const char* name;
    float faceBehind;  // the wall's face behind the player's axis (the capsule's radius is 20)
    float height;
    float yawDegrees;  // where the camera looks; 0 looks away from the wall
    WallView view;
};

void PrintTo(const WallCase& c, std::ostream* out)
{
    *out << c.name;
}

class BackToAWall : public CameraRoom, public testing::WithParamInterface<WallCase>
{
};

TEST_P(BackToAWall, TheCameraLooksPastTheShoulderAndSettlesWhenItWalksAway)
{
    const WallCase& c = GetParam();
    ASSERT_TRUE(body.IsLoaded());
    AddFloor();
    AddBox({0.0f, c.height * 0.5f, -c.faceBehind - 50.0f}, {1000.0f, c.height, 100.0f});
    SpawnPlayer({0.0f, 0.0f, 0.0f});
    Orbit().SetYaw(c.yawDegrees * RoomDegree);
    Watch(3.0f, FrameSeconds, c.name);
    const Vec3 fromAxis = camera->transform.GetPosition() - player->transform.GetPosition();
    const float aside = std::fabs(fromAxis.Dot(camera->transform.GetRight().GetNormalized()));
    if (c.view == WallView::OverTheHead)
    {
        EXPECT_GT(PitchDegrees(*camera), Orbit().myPitch / RoomDegree + 30.0f) << c.name;
        EXPECT_GT(fromAxis.y, CameraCollisionComponent::HeadHeight) << c.name;
        // Just clear of the body the helmet covered nine tenths of the picture.
        EXPECT_LT(HeadShareOfPicture(*camera, body, *player), MostOfThePictureForTheHead)
            << c.name << ": the head fills the picture";
    }
    else
    {
        EXPECT_NEAR(PitchDegrees(*camera), Orbit().myPitch / RoomDegree, SamePitchDegrees) << c.name;
        EXPECT_EQ(aside > 1.0f, c.view == WallView::PastTheShoulder) << c.name << ": " << aside << " aside";
    }

    // Ten metres away from the wall the camera is far out again, straight behind.
    Orbit().SetYaw(0.0f);
    Press(SDL_SCANCODE_W);
    Frames(140);
    Release(SDL_SCANCODE_W);
    Frames(120);
    EXPECT_GT(CapsuleFoot().z, 900.0f) << c.name;
    EXPECT_GT(LookDistance(), CameraCollisionComponent::ShoulderDistance + 100.0f) << c.name;
    EXPECT_NEAR(PitchDegrees(*camera), Orbit().myPitch / RoomDegree, SamePitchDegrees) << c.name;
    EXPECT_LT(std::fabs((camera->transform.GetPosition() - player->transform.GetPosition())
                            .Dot(camera->transform.GetRight().GetNormalized())),
              1.0f)
        << c.name << ": straight behind";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BackToAWall,
    testing::Values(WallCase{"a tall wall against its back", 21.0f, 1000.0f, 0.0f, WallView::OverTheHead},
                    WallCase{"a tall wall 1 m behind", 100.0f, 1000.0f, 0.0f, WallView::PastTheShoulder},
                    WallCase{"a tall wall 1.5 m behind", 150.0f, 1000.0f, 0.0f, WallView::PastTheShoulder},
                    WallCase{"a tall wall against its back, the camera at 45 degrees to it", 21.0f, 1000.0f,
                             45.0f, WallView::OverTheHead},
                    WallCase{"a wall 1 m high against its back", 21.0f, 100.0f, 0.0f, WallView::Behind}),
    [](const testing::TestParamInfo<WallCase>& info) { return "Case" + std::to_string(info.index); });

// The player with its back to the trunk of one of the hub's trees, as the level file places them, looking
// down as steeply as the mouse allows, the camera behind it on the trunk's side. The trunk does not pull the
// camera in: it is drawn see-through. The crown does (its underside is at 370 over tree B, 470 over tree A):
// the camera stays under it.
struct TreeCase
{
    const char* name;
    const char* tree;  // the level's records <tree>Trunk and <tree>Crown
    float frameSeconds;
};

void PrintTo(const TreeCase& c, std::ostream* out)
{
    *out << c.name;
}

class UnderACrown : public CameraRoom, public testing::WithParamInterface<TreeCase>
{
};

TEST_P(UnderACrown, TheCrownPullsTheCameraInAndTheTrunkIsSeenThrough)
{
    const TreeCase& c = GetParam();
    ASSERT_TRUE(body.IsLoaded());
    AddFloor();
    const std::string tree = c.tree;
    const std::vector<Actor*> parts = SpawnFromLevel("lvhub", {tree + "Trunk", tree + "Crown"});
    ASSERT_NE(parts[0], nullptr);
    ASSERT_NE(parts[1], nullptr);
    // The trunk's face toward +z, found by a ray below the crown; the player's axis stands 25 in front of it.
    const Vec3 trunk = parts[0]->transform.GetPosition();
    RaycastQuery ray;
    ray.origin = {trunk.x, 100.0f, trunk.z + 1000.0f};
    ray.direction = {0.0f, 0.0f, -1.0f};
    ray.maxDistance = 1000.0f;
    QueryHit face;
    ASSERT_TRUE(ray.Raycast(face, Kiv::QueryFlag::Static));
    const Vec3 foot{trunk.x, 0.0f, ray.origin.z - face.distance + 25.0f};
    SpawnPlayer(foot);
    StandFacing(foot, 0.0f);
    Orbit().myPitch = Orbit().myMaxPitchRadians;
    Watch(3.0f, c.frameSeconds, c.name);

    // The crown's underside, found by a ray up beside the trunk over the camera.
    const Vec3 eye = camera->transform.GetPosition();
    RaycastQuery up;
    up.origin = eye;
    up.direction = {0.0f, 1.0f, 0.0f};
    up.maxDistance = 2000.0f;
    QueryHit underside;
    ASSERT_TRUE(up.Raycast(underside, Kiv::QueryFlag::Static)) << "the camera is under the crown";
    EXPECT_EQ(underside.actor, parts[1]);
    EXPECT_LT(LookDistance(), Orbit().myMaxDistance - 100.0f) << "the crown pulled the camera in";
    EXPECT_NEAR(camera->GetComponent<CameraCollisionComponent>()->SeeThroughOpacity(parts[0]),
                CameraSeeThrough::Opacity, 0.001f);
    EXPECT_EQ(camera->GetComponent<CameraCollisionComponent>()->SeeThroughOpacity(parts[1]), 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Cases, UnderACrown,
                         testing::Values(TreeCase{"tree B, its crown low over the player", "TreeB",
                                                  1.0f / 60.0f},
                                         TreeCase{"tree B at 8 frames a second", "TreeB", 1.0f / 8.0f},
                                         TreeCase{"tree A", "TreeA", 1.0f / 60.0f},
                                         TreeCase{"tree A at 15 frames a second", "TreeA", 1.0f / 15.0f}),
                         [](const testing::TestParamInfo<TreeCase>& info)
                         { return "Case" + std::to_string(info.index); });
}  // namespace
