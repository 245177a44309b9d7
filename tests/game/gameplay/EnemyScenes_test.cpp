#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/world/Actor.h"
#include "game/gameplay/AIAction.h"
#include "game/gameplay/AIBehaviourCore.h"
#include "game/gameplay/AIMovement.h"
#include "game/gameplay/AIRandom.h"
#include "game/gameplay/PlayerStateComponent.h"
#include "tests/game/gameplay/EnemyWorld.h"

namespace
{
using Kind = AIRequestKind;

int Health(Actor& player)
{
    return player.GetComponent<PlayerStateComponent>()->current.health;
}

// A floor of 3000 x 7000 with a wall across the middle; the navigation graph covers the floor except the
// wall's footprint (cells of 100).
class EnemyScenes : public EnemyWorld
{
protected:
    void SetUp() override
    {
        EnemyWorld::SetUp();
        AIRandom::UseFixedSeed(11);
        AddFloor(-1500, 1500, -4500, 2500);
        AddWall({0, 200, 800}, {600, 200, 25});
        BuildGraph(-1500, 1500, -4500, 2500, 100.0f, {{-700, 700, 700, 900}});
    }
    void TearDown() override
    {
        AIRandom::UseRandomDevice();
        EnemyWorld::TearDown();
    }

    // Runs frames until the condition holds (true) or the frames run out (false).
    template <typename Condition>
    bool RunUntil(int frames, Condition condition)
    {
        for (int i = 0; i < frames; ++i)
        {
            RunFrames(1);
            if (condition())
            {
                return true;
            }
        }
        return false;
    }
};

// The attacking enemy sees the player, is surprised for a second, chases it around the wall along the
// graph once it hides there, strikes it within range (one health lost per strike) and walks home once the
// player has gone out of detection range.
TEST_F(EnemyScenes, AttackingEnemyNoticesChasesAroundAWallStrikesAndWalksHome)
{
    Actor& player = AddPlayer({900, 0, 300});
    Actor& enemy = AddEnemy({"enemy", "attackingenemy"}, {0, 0, 0});
    AIBehaviourCore& brain = Brain(enemy);
    const int health = Health(player);

    RunFrames(1);
    EXPECT_EQ(brain.request.kind, Kind::Surprise);
    EXPECT_TRUE(RunUntil(90, [&] { return brain.request.kind == Kind::Move; }));
    EXPECT_TRUE(brain.inCombat);
    EXPECT_EQ(brain.request.targetActor, &player);

    // Behind the wall: the enemy goes round it on the graph.
    Teleport(player, {0, 0, 1300});
    bool followedPath = false;
    float closestToWall = 1e9f;
    const bool reached = RunUntil(600,
                                  [&]
                                  {
                                      followedPath =
                                          followedPath || enemy.GetComponent<AIMovement>()->usePath;
                                      const Vec3 p = enemy.transform.GetPosition();
                                      if (std::fabs(p.x) < 600.0f)
                                      {
                                          closestToWall = std::min(closestToWall, std::fabs(p.z - 800.0f));
                                      }
                                      return FlatDistance(enemy, player) < 175.0f;
                                  });
    ASSERT_TRUE(reached) << enemy.transform.GetPosition().x << " " << enemy.transform.GetPosition().z;
    EXPECT_TRUE(followedPath);
    EXPECT_GT(enemy.transform.GetPosition().z, 825.0f);
    EXPECT_GT(closestToWall, 40.0f);  // it never walked into the wall

    // Within range: the first strike takes exactly one health.
    bool struck = RunUntil(400, [&] { return Health(player) < health; });
    ASSERT_TRUE(struck);
    EXPECT_EQ(Health(player), health - 1);
    EXPECT_EQ(brain.request.kind, Kind::Attack);

    // The player leaves, beyond detection: the enemy gives the chase up and goes home.
    Teleport(player, {0, 0, -4300});
    const bool home = RunUntil(1200,
                               [&]
                               {
                                   const Vec3 p = enemy.transform.GetPosition();
                                   return std::sqrt(p.x * p.x + p.z * p.z) < 250.0f;
                               });
    EXPECT_TRUE(home) << enemy.transform.GetPosition().x << " " << enemy.transform.GetPosition().z;
}

// The static enemy faces the player and strikes it, but never walks.
TEST_F(EnemyScenes, StaticEnemyFacesAndStrikesButNeverMoves)
{
    Actor& player = AddPlayer({110, 0, -100});
    Actor& enemy = AddEnemy({"enemy", "staticenemy"}, {0, 0, -500});
    Teleport(player, {110, 0, -390});
    const int health = Health(player);
    const Vec3 start = enemy.transform.GetPosition();
    bool faced = false;
    const bool struck = RunUntil(400,
                                 [&]
                                 {
                                     const Vec3 f = enemy.transform.GetForward();
                                     faced = faced || (f.x > 0.6f && f.z > 0.6f);
                                     const Vec3 p = enemy.transform.GetPosition();
                                     EXPECT_LT(std::fabs(p.x - start.x) + std::fabs(p.z - start.z), 1.0f);
                                     return Health(player) < health;
                                 });
    EXPECT_TRUE(struck);
    EXPECT_TRUE(faced);
    EXPECT_EQ(Health(player), health - 1);
    EXPECT_EQ(enemy.GetComponent<AIMovement>(), nullptr);
}

// The fleeing enemy, surprised by a player nearby, runs to a graph node at least 1000 from the player.
TEST_F(EnemyScenes, FleeingEnemyRunsToANodeFarFromThePlayer)
{
    Actor& player = AddPlayer({0, 0, -1600});
    Actor& enemy = AddEnemy({"enemy", "fleeingenemy"}, {0, 0, -2200});
    AIBehaviourCore& brain = Brain(enemy);
    ASSERT_TRUE(RunUntil(120, [&] { return brain.request.kind == Kind::Move; }));
    // Every flight goes to a node at least 1000 from the player, and the enemy gets there before the next.
    Vec3 goal = brain.request.targetPoint;
    int flights = 0;
    RunUntil(600,
             [&]
             {
                 if (brain.request.kind == Kind::Move && !(brain.request.targetPoint == goal))
                 {
                     EXPECT_LT((enemy.transform.GetPosition() - goal).Length(), 150.0f);
                     goal = brain.request.targetPoint;
                     ++flights;
                 }
                 EXPECT_GE((goal - player.transform.GetPosition()).Length(), 1000.0f);
                 return false;
             });
    EXPECT_GE(flights, 1);
    EXPECT_GE((enemy.transform.GetPosition() - player.transform.GetPosition()).Length(), 900.0f);
}

// An enemy tagged "hidingwithwaypoints" runs to the node nearest its nearest hiding spot and stays there.
TEST_F(EnemyScenes, HidingEnemyRunsToItsHidingSpot)
{
    AddMarker({"hidingspot"}, {1100, 0, -3900});
    AddMarker({"hidingspot"}, {-1300, 0, 2300});
    AddPlayer({0, 0, -1600});
    Actor& enemy = AddEnemy({"enemy", "fleeingenemy", "hidingwithwaypoints"}, {0, 0, -2200});
    RunFrames(600);
    const Vec3 p = enemy.transform.GetPosition();
    EXPECT_LT((p - Vec3(1100, p.y, -3900)).Length(), 500.0f) << p.x << " " << p.z;
}

// The same seed gives the same run: a patrolling attacker and a fleeing enemy end where they ended before.
TEST_F(EnemyScenes, TheSameSeedGivesTheSameRun)
{
    auto run = [this]()
    {
        TearDown();
        SetUp();
        AddPlayer({-1000, 0, -1500});
        Actor& patrol = AddEnemy({"enemy", "attackingenemy"}, {1000, 0, -3000});
        Actor& flee = AddEnemy({"enemy", "fleeingenemy"}, {-1000, 0, -2000});
        RunFrames(900);
        return std::vector<Vec3>{patrol.transform.GetPosition(), flee.transform.GetPosition()};
    };
    const auto first = run();
    const auto second = run();
    EXPECT_EQ(first, second);
    // The patrol walked (10 s of waiting, then a node within 500).
    EXPECT_GT((first[0] - Vec3(1000, first[0].y, -3000)).Length(), 50.0f);
}
}  // namespace
