#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "engine/world/Actor.h"
#include "engine/world/components/CameraComponent.h"
#include "engine/world/physics/RaycastQuery.h"
#include "engine/world/physics/SceneQueryFilter.h"
#include "engine/world/physics/SweepQuery.h"
#include "game/gameplay/camera/CameraCollisionComponent.h"
#include "game/gameplay/camera/CameraOrbitComponent.h"
#include "tests/game/gameplay/GameplayFixture.h"

// The orbit camera where an obstacle leaves it no room behind the player: played with the real player,
// camera rig and Bullet world, frame by frame.
namespace
{
using GameTest::GameplayFixture;
using Vec3 = GameplayFixture::Vec3;
constexpr float RoomDegree = 0.017453292f;

// The top of the player's head above its foot (the capsule's height); the camera looks at a point 10 above.
constexpr float HeadHeight = 180.0f;
// Settled where there is room for it, the camera keeps its closest distance from the point it looks at;
// from the head that is at least this (the closest distance less the 10 between the two, with room for the
// follow point's easing).
constexpr float NearestToHead = 200.0f;
// The camera's near plane.
constexpr float NearPlane = 1.0f;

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
    Vec3 Head() const { return player->transform.GetPosition() + Vec3{0.0f, HeadHeight, 0.0f}; }
    float HeadDistance() const { return (camera->transform.GetPosition() - Head()).Length(); }

    // The camera stands outside every static body (closer to none than its near plane).
    void ExpectOutsideBodies(const std::string& label) const
    {
        SweepQuery inside;
        inside.origin = camera->transform.GetPosition();
        inside.direction = {0.0f, 1.0f, 0.0f};
        inside.radius = NearPlane;
        QueryHit overlap;
        EXPECT_FALSE(inside.Sweep(overlap, Kiv::QueryFlag::Static))
            << label << ": the camera is inside a body";
    }

    // The player's head is seen: inside the camera's view (within half the vertical field of view, the
    // narrower one, of its forward axis), with no static body between.
    void ExpectHeadInView(const std::string& label) const
    {
        const Vec3 eye = camera->transform.GetPosition();
        const Vec3 toHead = Head() - eye;
        const Vec3 forward = camera->transform.GetForward().GetNormalized();
        const float halfVertical =
            camera->GetComponent<CameraComponent>()->GetProjection().GetVerticalFovRadians() * 0.5f;
        const float off = std::atan2(forward.Cross(toHead).Length(), forward.Dot(toHead));
        EXPECT_LT(off, halfVertical) << label << ": the head is off the view by " << off / RoomDegree
                                     << " degrees";

        RaycastQuery sight;
        sight.origin = eye;
        sight.direction = toHead;
        sight.maxDistance = toHead.Length();
        sight.ignore = player;
        QueryHit blocker;
        EXPECT_FALSE(sight.Raycast(blocker, Kiv::QueryFlag::Static))
            << label << ": something static hides the head, " << blocker.distance << " from the camera";
    }

    // Runs the frames. In every one the camera stands outside every static body; on its way up over the
    // player it may come close to the head for a moment, so the view and the distance from the head are
    // checked once it has had a second to settle. Returns the nearest distance from the head met from then
    // on, which is at least the given one.
    float Watch(float seconds, float frameSeconds, const std::string& label,
                float nearestToHead = NearestToHead)
    {
        const int frames = static_cast<int>(std::lround(seconds / frameSeconds));
        const int settle = static_cast<int>(std::lround(1.0f / frameSeconds));
        float nearest = std::numeric_limits<float>::max();
        for (int frame = 0; frame < frames; ++frame)
        {
            Frame(frameSeconds);
            const std::string at = label + ", frame " + std::to_string(frame);
            ExpectOutsideBodies(at);
            if (frame >= settle)
            {
                nearest = std::min(nearest, HeadDistance());
                ExpectHeadInView(at);
            }
            if (HasFailure())
            {
                break;
            }
        }
        EXPECT_GE(nearest, nearestToHead) << label;
        return nearest;
    }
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
struct WallCase
{
    const char* name;
    float faceBehind;  // the wall's face behind the player's axis (the capsule's radius is 20)
    float height;
    float yawDegrees;  // where the camera looks; 0 looks away from the wall
};

void PrintTo(const WallCase& c, std::ostream* out)
{
    *out << c.name;
}

class BackToAWall : public CameraRoom, public testing::WithParamInterface<WallCase>
{
};

TEST_P(BackToAWall, TheCameraRisesOverThePlayerAndSettlesWhenItWalksAway)
{
    const WallCase& c = GetParam();
    AddFloor();
    AddBox({0.0f, c.height * 0.5f, -c.faceBehind - 50.0f}, {1000.0f, c.height, 100.0f});
    SpawnPlayer({0.0f, 0.0f, 0.0f});
    Orbit().SetYaw(c.yawDegrees * RoomDegree);
    Watch(3.0f, FrameSeconds, c.name);

    // Ten metres away from the wall the camera is back at the look input's pitch, further out.
    Orbit().SetYaw(0.0f);
    Press(SDL_SCANCODE_W);
    Frames(140);
    Release(SDL_SCANCODE_W);
    Frames(120);
    EXPECT_GT(CapsuleFoot().z, 900.0f) << c.name;
    const Vec3 forward = camera->transform.GetForward().GetNormalized();
    EXPECT_NEAR(std::asin(-forward.y), Orbit().myPitch, 0.5f * RoomDegree) << c.name;
    EXPECT_GT(HeadDistance(), CameraCollisionComponent::MinCameraDistance + 100.0f) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, BackToAWall,
                         testing::Values(WallCase{"a tall wall against its back", 21.0f, 1000.0f, 0.0f},
                                         WallCase{"a tall wall 1.5 m behind", 150.0f, 1000.0f, 0.0f},
                                         WallCase{
                                             "a tall wall against its back, the camera at 45 degrees to it",
                                             21.0f, 1000.0f, 45.0f},
                                         WallCase{"a wall 1 m high against its back", 21.0f, 100.0f, 0.0f}),
                         [](const testing::TestParamInfo<WallCase>& info)
                         { return "Case" + std::to_string(info.index); });

// The player with its back to the trunk of one of the hub's trees, as the level file places them, the camera
// behind it looking away from the trunk. Straight over the player there is less room under tree B's crown
// (heights 370 to 670) than the camera's closest distance, and enough under tree A's (470 to 770): the camera
// rises to the steepest pitch, the one with the most room, and stops in front of the crown, not inside it.
struct TreeCase
{
    const char* name;
    const char* tree;  // the level's records <tree>Trunk and <tree>Crown
    float frameSeconds;
    float nearestToHead;  // what the crown leaves between the settled camera and the head
};

void PrintTo(const TreeCase& c, std::ostream* out)
{
    *out << c.name;
}

class BackToATree : public CameraRoom, public testing::WithParamInterface<TreeCase>
{
};

TEST_P(BackToATree, TheCameraStopsUnderTheCrown)
{
    const TreeCase& c = GetParam();
    AddFloor();
    const std::string tree = c.tree;
    const std::vector<Actor*> parts = SpawnFromLevel("lvhub", {tree + "Trunk", tree + "Crown"});
    ASSERT_NE(parts[0], nullptr);
    // The trunk's face toward +z, found by a ray below the crown; the player's axis stands 25 in front of it.
    const Vec3 trunk = parts[0]->transform.GetPosition();
    RaycastQuery ray;
    ray.origin = {trunk.x, 100.0f, trunk.z + 1000.0f};
    ray.direction = {0.0f, 0.0f, -1.0f};
    ray.maxDistance = 1000.0f;
    QueryHit face;
    ASSERT_TRUE(ray.Raycast(face, Kiv::QueryFlag::Static));
    SpawnPlayer({trunk.x, 0.0f, ray.origin.z - face.distance + 25.0f});
    Orbit().SetYaw(0.0f);
    Watch(3.0f, c.frameSeconds, c.name, c.nearestToHead);

    const Vec3 forward = camera->transform.GetForward().GetNormalized();
    EXPECT_NEAR(std::asin(-forward.y), CameraCollisionComponent::RiseTopPitch, RoomDegree) << c.name;
    EXPECT_LE((camera->transform.GetPosition() - Orbit().GetLookPoint()).Length(),
              CameraCollisionComponent::MinCameraDistance + 0.5f)
        << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BackToATree,
    testing::Values(TreeCase{"tree B, its crown low over the player", "TreeB", 1.0f / 60.0f, 120.0f},
                    TreeCase{"tree B at 15 frames a second", "TreeB", 1.0f / 15.0f, 120.0f},
                    TreeCase{"tree B at 8 frames a second", "TreeB", 1.0f / 8.0f, 120.0f},
                    TreeCase{"tree A, room under its crown", "TreeA", 1.0f / 60.0f, NearestToHead}),
    [](const testing::TestParamInfo<TreeCase>& info) { return "Case" + std::to_string(info.index); });
}  // namespace
