#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/events/EngineInputEvents.h"
#include "engine/world/Actor.h"
#include "engine/world/components/CameraComponent.h"
#include "engine/world/physics/SweepQuery.h"
#include "game/gameplay/camera/CameraCollisionComponent.h"
#include "game/gameplay/camera/CameraOrbitComponent.h"
#include "game/gameplay/camera/CameraSeeThrough.h"
#include "tests/game/gameplay/GameplayFixture.h"
#include "tests/game/gameplay/camera/CameraView.h"
#include "tests/game/gameplay/camera/PlayerBody.h"

// The player stands with its back to something of the hub and the mouse turns the camera round, so that the
// thing comes behind the player and goes again: the real player, camera rig and Bullet world, as the level
// file places the hub's things, frame by frame at several frame rates. What the camera shows is measured
// against the player's drawn body and the hub's bodies in every frame.
namespace
{
using GameTest::GameplayFixture;
using GameTest::PlayerBody;
using namespace GameTest::CameraView;
using Vec3 = GameplayFixture::Vec3;
constexpr float TurnDegree = 0.017453292f;
// The look input's steepest pitch (the orbit's tuning file).
constexpr float SteepestDegrees = 65.0f;
// A mouse moved steadily: the turn the issue measured (a round in 339 frames at 60 frames a second).
constexpr float TurnDegreesPerSecond = 64.0f;
constexpr float TurnRoundDegrees = 400.0f;
// How far the camera may stand short of the orbit's distance on its line: float roundings of positions some
// thousand units out.
constexpr float OnItsLine = 0.01f;

struct Obstacle
{
    const char* name;
    std::vector<std::string> records;  // the floor, the obstacle, and what stands around it
    float awayDegrees;                 // the heading from the obstacle's face to the player
    float gap;                         // from that face to the player's axis (the capsule's radius is 20)
    bool thin;                         // a post or a trunk: the camera looks through it
};

void PrintTo(const Obstacle& o, std::ostream* out)
{
    *out << o.name;
}

class CameraTurnRound : public GameplayFixture,
                        public testing::WithParamInterface<std::tuple<Obstacle, float>>
{
protected:
    // The mouse counts a frame that turn the orbit camera at the rate: each of the camera's two updates a
    // frame turns it by the yaw sensitivity's share of the smoothed count.
    float CountsPerFrame(float frameSeconds) const
    {
        const auto* orbit = camera->GetComponent<CameraOrbitComponent>();
        const float perCount = 2.0f * orbit->myMouseSensitivity * orbit->myYawSensitivity *
                               (1.0f - std::exp(-orbit->myYawSensitivity / 60.0f));
        return TurnDegreesPerSecond * TurnDegree * frameSeconds / perCount;
    }
};

TEST_P(CameraTurnRound, TheCameraNeverEntersThePlayerOrAWallNorLooksStraightDown)
{
    const auto& [obstacle, fps] = GetParam();
    const PlayerBody body;
    ASSERT_TRUE(body.IsLoaded());
    const std::vector<Actor*> parts = SpawnFromLevel("lvhub", obstacle.records);
    ASSERT_NE(parts[1], nullptr);
    Vec3 foot;
    ASSERT_TRUE(FootInFrontOf(*parts[1], {}, obstacle.awayDegrees, obstacle.gap, foot));
    SpawnPlayer(foot);
    auto* orbit = camera->GetComponent<CameraOrbitComponent>();
    // The camera starts on the open side, looking at the player's front and the obstacle behind it.
    StandFacing(foot, obstacle.awayDegrees);
    orbit->SetYaw((obstacle.awayDegrees + 180.0f) * TurnDegree);
    const float frameSeconds = 1.0f / fps;
    const int settle = static_cast<int>(std::lround(fps));
    for (int frame = 0; frame < settle; ++frame)
    {
        Frame(frameSeconds);
    }

    const float startYaw = orbit->myYaw;
    const float counts = CountsPerFrame(frameSeconds);
    const auto* collision = camera->GetComponent<CameraCollisionComponent>();
    float nearest = std::numeric_limits<float>::max();
    float leastSeen = 1.0f;
    float mostSeenThrough = 1.0f;
    float playerMostSeenThrough = 1.0f;
    int frame = 0;
    for (; std::fabs(orbit->myYaw - startYaw) < TurnRoundDegrees * TurnDegree && frame < 100000; ++frame)
    {
        Raise<EngineInputEvent::OrbitCamera>(0, counts, 0.0f);
        Frame(frameSeconds);
        const Vec3 eye = camera->transform.GetPosition();
        const float clearance = body.Clearance(player->transform, eye);
        nearest = std::min(nearest, clearance);
        leastSeen = std::min(leastSeen, PlayerShareInView(*camera, body, *player));
        mostSeenThrough = std::min(mostSeenThrough, collision->SeeThroughOpacity(parts[1]));
        playerMostSeenThrough = std::min(playerMostSeenThrough, collision->SeeThroughOpacity(player));
        std::ostringstream at;
        at << "frame " << frame << ", turned " << (orbit->myYaw - startYaw) / TurnDegree
           << " degrees, camera at " << eye.x - foot.x << " " << eye.y - foot.y << " " << eye.z - foot.z
           << " from the foot, pitch " << PitchDegrees(*camera);
        EXPECT_GE(clearance, NearPlane) << "the camera is inside the player, " << at.str();
        EXPECT_FALSE(InsideAStaticBody(*camera)) << "the camera is inside a body, " << at.str();
        EXPECT_LE(PitchDegrees(*camera), SteepestDegrees + SamePitchDegrees) << "too steep, " << at.str();
        EXPECT_GE(PitchDegrees(*camera), orbit->myPitch / TurnDegree - SamePitchDegrees)
            << "looking up from the look input's pitch, " << at.str();
        EXPECT_TRUE(SeesPlayer(*camera, body, *player))
            << "the player is out of view (" << PlayerShareInView(*camera, body, *player) << " seen), "
            << at.str();
        EXPECT_FALSE(HiddenBehindStatic(*camera, orbit->GetLookPoint(), player))
            << "the player is hidden, " << at.str();
        if (obstacle.thin)
        {
            EXPECT_NEAR((eye - orbit->GetLookPoint()).Length(), orbit->myMaxDistance, 1.0f)
                << "a thin thing pulled the camera in, " << at.str();
        }
        if (HasFailure())
        {
            break;
        }
    }
    EXPECT_LT(frame, 100000) << "the mouse turned the camera";
    EXPECT_LT((CapsuleFoot() - foot).Length(), 2.0f) << "the player stood still";
    // Behind the player a thin thing was drawn see-through; a wall brought the camera so close that the
    // player was. Out of the way again, both are whole.
    EXPECT_NEAR(mostSeenThrough, obstacle.thin ? CameraSeeThrough::Opacity : 1.0f, 0.01f);
    if (obstacle.thin)
    {
        EXPECT_EQ(playerMostSeenThrough, 1.0f);
    }
    else
    {
        EXPECT_LT(playerMostSeenThrough, 0.5f);
    }
    Raise<EngineInputEvent::OrbitCamera>(0, 0.0f, 0.0f);
    for (int rest = 0; rest < settle; ++rest)
    {
        Frame(frameSeconds);
    }
    EXPECT_EQ(collision->SeeThroughOpacity(parts[1]), 1.0f);
    EXPECT_EQ(collision->SeeThroughOpacity(player), 1.0f);
    RecordProperty("nearest", std::to_string(nearest));
    RecordProperty("leastSeen", std::to_string(leastSeen));
}

// The hub's things as its level file places them: both trees (trunk and crown), a checkpoint's lamp post
// and the stone ledge's wall on the side without a ramp; the player's axis 60 in front of the face, as the
// camera was found in the player's head, and 25 in front, its back nearly against it.
const Obstacle Obstacles[] = {
    {"tree A, 60 in front", {"Floor", "TreeATrunk", "TreeACrown"}, 0.0f, 60.0f, true},
    {"tree A, its back against the trunk", {"Floor", "TreeATrunk", "TreeACrown"}, 90.0f, 25.0f, true},
    {"tree B, 60 in front", {"Floor", "TreeBTrunk", "TreeBCrown"}, 0.0f, 60.0f, true},
    {"tree B, its back against the trunk", {"Floor", "TreeBTrunk", "TreeBCrown"}, -90.0f, 25.0f, true},
    {"a checkpoint post, 60 in front", {"Floor", "CheckpointPostL"}, 0.0f, 60.0f, true},
    {"a checkpoint post, its back against it", {"Floor", "CheckpointPostL"}, 180.0f, 25.0f, true},
};

INSTANTIATE_TEST_SUITE_P(Hub, CameraTurnRound,
                         testing::Combine(testing::ValuesIn(Obstacles),
                                          testing::Values(60.0f, 30.0f, 15.0f, 8.0f)),
                         [](const testing::TestParamInfo<std::tuple<Obstacle, float>>& info)
                         {
                             return "Case" + std::to_string(info.index / 4) + "At" +
                                    std::to_string(static_cast<int>(std::get<1>(info.param))) + "Fps";
                         });

// The player walks backwards toward a pillar of the hub's arch (a thin thing 6 m tall), which stands farther
// behind it than the camera, the camera behind the player on the pillar's side, at several frame rates: the
// camera meets the pillar from the player's side. It never comes in for it (it stands just beyond it instead,
// never in it), and while the pillar stands between it and the player, the pillar is drawn see-through.
class BackingTowardAPillar : public GameplayFixture, public testing::WithParamInterface<float>
{
};

TEST_P(BackingTowardAPillar, ThePillarNeverPullsTheCameraIn)
{
    const float frameSeconds = 1.0f / GetParam();
    const std::vector<Actor*> parts = SpawnFromLevel("lvhub", {"Floor", "PortalPillarL"});
    ASSERT_NE(parts[1], nullptr);
    const Vec3 pillar = parts[1]->transform.GetPosition();
    const Vec3 foot{pillar.x, 0.0f, pillar.z - 1000.0f};
    SpawnPlayer(foot);
    StandFacing(foot, 180.0f);  // the camera looks along -z, the pillar behind it
    auto* orbit = camera->GetComponent<CameraOrbitComponent>();
    const auto* collision = camera->GetComponent<CameraCollisionComponent>();
    for (int frame = 0; frame < static_cast<int>(std::lround(1.0f / frameSeconds)); ++frame)
    {
        Frame(frameSeconds);
    }
    float leastOpacity = 1.0f;
    float nearest = std::numeric_limits<float>::max();
    Press(SDL_SCANCODE_S);
    int frame = 0;
    for (; pillar.z - CapsuleFoot().z > 100.0f && frame < 2000; ++frame)
    {
        Frame(frameSeconds);
        const Vec3 eye = camera->transform.GetPosition();
        const float distance = (eye - collision->GetPivot()).Length();
        nearest = std::min(nearest, distance);
        leastOpacity = std::min(leastOpacity, collision->SeeThroughOpacity(parts[1]));
        std::ostringstream at;
        at << "frame " << frame << ", the player " << pillar.z - CapsuleFoot().z
           << " from the pillar, the camera " << pillar.z - eye.z << " from it, " << distance << " back";
        EXPECT_GE(distance, orbit->myMaxDistance - OnItsLine)
            << "the pillar pulled the camera in, " << at.str();
        EXPECT_FALSE(InsideAStaticBody(*camera)) << "the camera is in the pillar, " << at.str();
        if (HasFailure())
        {
            break;
        }
    }
    Release(SDL_SCANCODE_S);
    EXPECT_LT(frame, 2000) << "the player walked back to the pillar";
    EXPECT_NEAR(leastOpacity, CameraSeeThrough::Opacity, 0.01f) << "the pillar was seen through";
    RecordProperty("nearest", std::to_string(nearest));
}

INSTANTIATE_TEST_SUITE_P(Hub, BackingTowardAPillar, testing::Values(60.0f, 30.0f, 15.0f, 8.0f),
                         [](const testing::TestParamInfo<float>& info)
                         { return "At" + std::to_string(static_cast<int>(info.param)) + "Fps"; });
}  // namespace
