// The action level's attacking enemies against a player at the frame rates a person plays at: where the
// game restarts the player.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>

#include "engine/world/Actor.h"
#include "engine/world/Scene.h"
#include "engine/world/physics/PhysicsInterface.h"
#include "engine/world/physics/QueryHit.h"
#include "engine/world/physics/RaycastQuery.h"
#include "engine/world/physics/SceneQueryFilter.h"
#include "game/gameplay/ai/AIBehaviourCore.h"
#include "game/gameplay/player/PlayerStateComponent.h"
#include "tests/game/gameplay/ai/ActionLevelWorld.h"

namespace
{
using EnemyFightTest::ActionLevelWorld;
using EnemyFightTest::RestartPoint;

// The restart points the sample level has room for in this table (start, checkpoints, pods).
constexpr int MaxRestartPoints = 7;
// How long a player who has just been put back stands still, looking round, before an attacker may come
// within its strike: the strike's sphere (250 around a point 100 toward the target) and the player's
// capsule reach about 3.7 m.
constexpr float QuietSeconds = 5.0f;
constexpr float StrikeReach = 400.0f;

class AfterARestart : public ActionLevelWorld, public testing::WithParamInterface<std::tuple<int, int>>
{
};

// Put back at any restart point and standing still, the player sees no attacker within striking distance
// for the first seconds, at 15 and at 30 frames a second.
TEST_P(AfterARestart, ThePlayerHasSecondsBeforeAnAttackerComesWithinStrikingDistance)
{
    const auto [index, framesPerSecond] = GetParam();
    const std::vector<RestartPoint> points = RestartPoints();
    ASSERT_LE(points.size(), static_cast<std::size_t>(MaxRestartPoints)) << "more restart points than rows";
    if (index >= static_cast<int>(points.size()))
    {
        GTEST_SKIP() << "the level has " << points.size() << " restart points";
    }
    const RestartPoint& point = points[static_cast<std::size_t>(index)];
    SCOPED_TRACE(point.name);
    ASSERT_FALSE(Attackers().empty());
    PlacePlayer(point.transform);
    const float frame = 1.0f / static_cast<float>(framesPerSecond);
    const int health = state->GetCurrent().health;
    float closest = 1e9f;
    float when = 0.0f;
    for (float t = 0.0f; t < QuietSeconds; t += frame)
    {
        Frame(frame);
        for (const Actor* attacker : Attackers())
        {
            const float distance = FlatDistance(Position(*attacker), Position(*player));
            if (distance < closest)
            {
                closest = distance;
                when = t;
            }
        }
    }
    EXPECT_GT(closest, StrikeReach) << "an attacker came within " << closest << " after " << when << " s";
    EXPECT_EQ(state->GetCurrent().health, health);
}

// The fleeing enemy runs at 8 m a second and dodges round the spot it hides at while a player is near;
// chased near an edge without a wall it runs over it. Its start and its hiding spots stand well inside the
// ground they are on, so that its dodging stays on that ground.
TEST_F(ActionLevelWorld, TheFleeingEnemyAndItsHidingSpotsStandWellInsideTheirGround)
{
    constexpr float Margin = 600.0f;
    constexpr int Around = 16;
    physics->Step(FrameSeconds);  // the level's bodies in the queries
    std::vector<Actor*> places = scene->GetActorsWithTag("hidingspot");
    ASSERT_EQ(places.size(), 2u);
    for (Actor* fleeing : scene->GetActorsWithTag("fleeingenemy"))
    {
        places.push_back(fleeing);
    }
    ASSERT_EQ(places.size(), 3u);
    for (const Actor* place : places)
    {
        const Vec3 at = Position(*place);
        for (int i = 0; i < Around; ++i)
        {
            const float a = 6.2831853f * static_cast<float>(i) / Around;
            const Vec3 from = at + Vec3{std::sin(a) * Margin, 200.0f, std::cos(a) * Margin};
            const RaycastQuery down{from, {0.0f, -1.0f, 0.0f}, 400.0f, nullptr, 0};
            QueryHit hit;
            EXPECT_TRUE(down.Raycast(hit, Kiv::QueryFlag::Static) && std::fabs(hit.position.y - at.y) < 20.0f)
                << place->GetTags().front() << " at " << at.x << " " << at.z << ": no ground " << Margin
                << " toward " << std::sin(a) << " " << std::cos(a);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryRestartPoint, AfterARestart,
                         testing::Combine(testing::Range(0, MaxRestartPoints), testing::Values(15, 30)),
                         [](const testing::TestParamInfo<std::tuple<int, int>>& info)
                         {
                             return "Point" + std::to_string(std::get<0>(info.param)) + "At" +
                                    std::to_string(std::get<1>(info.param)) + "Fps";
                         });
}  // namespace
