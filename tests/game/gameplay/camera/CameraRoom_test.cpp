#include <gtest/gtest.h>

#include <algorithm>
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
// The renderer keeps none of a screen door's pixels below this opacity (its smallest ordered threshold).
constexpr float NotDrawn = 1.0f / 32.0f;
// How far off its line the camera may stand: float roundings of positions some thousand units out.
constexpr float OnTheLine = 0.05f;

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
    const CameraCollisionComponent& Collision() const
    {
        return *camera->GetComponent<CameraCollisionComponent>();
    }
    // How far the camera stands back from the point its line starts from.
    float LineDistance() const { return (camera->transform.GetPosition() - Collision().GetPivot()).Length(); }

    // Runs the frames. In every one the camera stands outside every static body, on the orbit's line back
    // from its pivot (never aside or over the head), at the look input's pitch; where it stands within the
    // player's drawn body, nothing of the player is drawn. Once it has had a second to settle, nothing but
    // thin things (drawn see-through) stands between the camera and its pivot.
    void Watch(float seconds, float frameSeconds, const std::string& label)
    {
        const int frames = static_cast<int>(std::lround(seconds / frameSeconds));
        const int settle = static_cast<int>(std::lround(1.0f / frameSeconds));
        for (int frame = 0; frame < frames; ++frame)
        {
            Frame(frameSeconds);
            const std::string at = label + ", frame " + std::to_string(frame);
            const Vec3 eye = camera->transform.GetPosition();
            const Vec3 back = -camera->transform.GetForward().GetNormalized();
            const Vec3 out = eye - Collision().GetPivot();
            EXPECT_FALSE(InsideAStaticBody(*camera)) << at << ": the camera is inside a body";
            if (body.Clearance(player->transform, eye) < NearPlane)
            {
                EXPECT_LT(Collision().SeeThroughOpacity(player), NotDrawn)
                    << at << ": the camera is inside the player's drawn body";
            }
            EXPECT_LT((out - back * out.Dot(back)).Length(), OnTheLine)
                << at << ": the camera is off its line";
            EXPECT_NEAR(PitchDegrees(*camera), Orbit().myPitch / RoomDegree, SamePitchDegrees)
                << at << ": a pitch the look input did not ask for";
            if (frame >= settle)
            {
                EXPECT_FALSE(HiddenBehindStatic(*camera, Collision().GetPivot(), player))
                    << at << ": something stands between the camera and the player";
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
    SpawnPlayer({1632.8f, 0.0f, 320.0f}, true);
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
// A tall wall pulls the camera in along its line, to the room in front of it (with the player's back against
// it, into the player's head, where the player is not drawn); over a low wall it stays far out behind.
// Walking ten metres away, it is far out and straight behind again.
struct WallCase
{
    const char* name;
    float faceBehind;  // the wall's face behind the player's axis (the capsule's radius is 20)
    float height;
    float yawDegrees;  // where the camera looks; 0 looks away from the wall
    bool pullsIn;
};

void PrintTo(const WallCase& c, std::ostream* out)
{
    *out << c.name;
}

class BackToAWall : public CameraRoom, public testing::WithParamInterface<WallCase>
{
};

TEST_P(BackToAWall, TheWallPullsTheCameraInAlongItsLineAndItGoesOutAgain)
{
    const WallCase& c = GetParam();
    ASSERT_TRUE(body.IsLoaded());
    AddFloor();
    AddBox({0.0f, c.height * 0.5f, -c.faceBehind - 50.0f}, {1000.0f, c.height, 100.0f});
    SpawnPlayer({0.0f, 0.0f, 0.0f}, true);
    Orbit().SetYaw(c.yawDegrees * RoomDegree);
    Watch(3.0f, FrameSeconds, c.name);
    // The sweep's sphere of 15 meets the face where the line has come the face's distance less 15 across
    // the ground; the camera stops HitMargin before that, and no nearer than the orbit's shortest distance.
    const float across = std::cos(Orbit().myPitch) * std::cos(c.yawDegrees * RoomDegree);
    const float room = std::max(
        (c.faceBehind - CameraCollisionComponent::SweepRadius) / across - CameraCollisionComponent::HitMargin,
        0.1f);
    EXPECT_NEAR(LineDistance(), c.pullsIn ? room : Orbit().myMaxDistance, 1.0f) << c.name;

    // Ten metres away from the wall the camera is far out again, straight behind.
    Orbit().SetYaw(0.0f);
    Press(SDL_SCANCODE_W);
    Frames(140);
    Release(SDL_SCANCODE_W);
    Frames(120);
    EXPECT_GT(CapsuleFoot().z, 900.0f) << c.name;
    EXPECT_NEAR(LineDistance(), Orbit().myMaxDistance, 1.0f) << c.name;
    EXPECT_NEAR(PitchDegrees(*camera), Orbit().myPitch / RoomDegree, SamePitchDegrees) << c.name;
    EXPECT_LT(std::fabs((camera->transform.GetPosition() - player->transform.GetPosition())
                            .Dot(camera->transform.GetRight().GetNormalized())),
              1.0f)
        << c.name << ": straight behind";
}

INSTANTIATE_TEST_SUITE_P(Cases, BackToAWall,
                         testing::Values(WallCase{"a tall wall against its back", 21.0f, 1000.0f, 0.0f, true},
                                         WallCase{"a tall wall 1 m behind", 100.0f, 1000.0f, 0.0f, true},
                                         WallCase{"a tall wall 1.5 m behind", 150.0f, 1000.0f, 0.0f, true},
                                         WallCase{"a tall wall 3 m behind, the camera at 45 degrees to it",
                                                  300.0f, 1000.0f, 45.0f, true},
                                         WallCase{"a wall 1 m high against its back", 21.0f, 100.0f, 0.0f,
                                                  false}),
                         [](const testing::TestParamInfo<WallCase>& info)
                         { return "Case" + std::to_string(info.index); });

// The player with its back to the trunk of one of the hub's trees, as the level file places them, the camera
// behind it on the trunk's side, looking down. The crown pulls the camera in (its underside is at 370 over
// tree B, 470 over tree A): the camera stays under it. The trunk never does: at 45 degrees there is room
// beyond it under the crown, and the camera stands there, the trunk drawn see-through; looking down as
// steeply as the mouse allows, the crown leaves no room beyond it, and the camera stands in front of it, in
// the player's head, where the player is not drawn.
struct TreeCase
{
    const char* name;
    const char* tree;  // the level's records <tree>Trunk and <tree>Crown
    float pitchDegrees;
    float frameSeconds;
    bool beyondTheTrunk;
};

void PrintTo(const TreeCase& c, std::ostream* out)
{
    *out << c.name;
}

class UnderACrown : public CameraRoom, public testing::WithParamInterface<TreeCase>
{
};

TEST_P(UnderACrown, TheCrownPullsTheCameraInAndTheTrunkNever)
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
    const float faceZ = ray.origin.z - face.distance;
    const Vec3 foot{trunk.x, 0.0f, faceZ + 25.0f};
    SpawnPlayer(foot, true);
    StandFacing(foot, 0.0f);
    Orbit().myPitch = c.pitchDegrees * RoomDegree;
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
    EXPECT_LT(LineDistance(), Orbit().myMaxDistance - 100.0f) << "the crown pulled the camera in";
    EXPECT_EQ(Collision().SeeThroughOpacity(parts[1]), 1.0f);
    if (c.beyondTheTrunk)
    {
        EXPECT_LT(eye.z, faceZ - 2.0f * 40.0f) << "the camera stands beyond the trunk (80 thick)";
        EXPECT_NEAR(Collision().SeeThroughOpacity(parts[0]), CameraSeeThrough::Opacity, 0.001f);
    }
    else
    {
        EXPECT_GT(eye.z, faceZ) << "the camera stands in front of the trunk";
        EXPECT_LT(Collision().SeeThroughOpacity(player), NotDrawn) << "the player is drawn round the camera";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnderACrown,
    testing::Values(
        TreeCase{"tree B, its crown low over the player", "TreeB", 45.0f, 1.0f / 60.0f, true},
        TreeCase{"tree B, looking fully down at 8 frames a second", "TreeB", 65.0f, 1.0f / 8.0f, false},
        TreeCase{"tree A", "TreeA", 45.0f, 1.0f / 60.0f, true},
        TreeCase{"tree A, looking fully down at 15 frames a second", "TreeA", 65.0f, 1.0f / 15.0f, false}),
    [](const testing::TestParamInfo<TreeCase>& info) { return "Case" + std::to_string(info.index); });
}  // namespace
