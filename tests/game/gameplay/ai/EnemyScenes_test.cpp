#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "engine/assets/animation/AnimatorComponent.h"
#include "engine/assets/animation/AnimatorParameters.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/core/math/FastMath.h"
#include "engine/world/Actor.h"
#include "engine/world/KivG_Node.h"
#include "engine/world/NavigationGraph.h"
#include "engine/world/Scene.h"
#include "engine/world/TagQueryService.h"
#include "engine/world/components/PhysXCharacterControllerComponent.h"
#include "game/gameplay/ai/AIAction.h"
#include "game/gameplay/ai/AIBehaviourCore.h"
#include "game/gameplay/ai/AIMovement.h"
#include "game/gameplay/ai/AIRandom.h"
#include "game/gameplay/player/PlayerStateComponent.h"
#include "tests/game/gameplay/GameplayFixture.h"
#include "tests/game/gameplay/ai/NavigationGrid.h"

namespace
{
using Kind = AIRequestKind;

// The game's level with enemies: the gameplay fixture's floor, player and frame, a wall across the middle
// (x -600..600, z 775..825, 400 high), and a navigation graph of 100-unit cells over x -1500..1500,
// z -4500..2500 that leaves the wall's footprint out.
class EnemyScenes : public GameTest::GameplayFixture
{
protected:
    EnemyScenes()
    {
        AIRandom::UseFixedSeed(11);
        // The enemies find the player through the tag query service, as in the game.
        Kiv::ServiceRegistry::Register(std::make_unique<Kiv::TagQueryService>());
        AddFloor();
        AddBox({0, 200, 800}, {1200, 400, 50}, {"wall"});
        BuildNavigationGrid(*scene->GetNavigationGraph(), -1500, 1500, -4500, 2500, 100.0f,
                            {{-700, 700, 700, 900}});
    }
    ~EnemyScenes() override { AIRandom::UseRandomDevice(); }

    // An enemy as the level spawner makes one from its tags (with the skinned mesh, when named, and so its
    // animator), its foot at the point, facing +z.
    Actor& AddEnemy(const std::vector<std::string>& tags, const Vec3& foot, const std::string& mesh = "")
    {
        std::ostringstream text;
        text
            << R"({"Name": "Enemy", "Archetype": "Enemy", "Transform": [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, )"
            << foot.z << ", " << foot.x << ", " << foot.y << R"(, 1], "Tags": [)";
        for (std::size_t i = 0; i < tags.size(); ++i)
        {
            text << (i ? ", " : "") << '"' << tags[i] << '"';
        }
        text << R"(], "Components": [)";
        if (!mesh.empty())
        {
            text << R"({"Name": "SkeletalMesh", "TypeID": 2, "Mesh": ")" << mesh
                 << R"(", "ContentPath": "/Game/Meshes/)" << mesh << R"(.fbx", "Materials": ["M_Enemy"]})";
        }
        text << "]}";
        Actor& enemy = SpawnActorJson(text.str());
        enemy.transform = CommonUtilities::Matrix4x4<float>::CreateTranslation(foot);
        return enemy;
    }
    Actor& AddMarker(const std::string& tag, const Vec3& position)
    {
        auto* marker = new Actor();
        marker->transform.SetPosition(position);
        scene->AddActor(marker);
        marker->SetTags({tag});
        return *marker;
    }
    static void Teleport(Actor& actor, const Vec3& foot)
    {
        actor.transform.SetPosition(foot);
        actor.GetComponent<PhysXCharacterControllerComponent>()->SetFootPosition(foot);
    }
    static AIBehaviourCore& Brain(Actor& enemy) { return *enemy.GetComponent<AIBehaviourCore>(); }
    static float FlatDistance(const Actor& a, const Actor& b)
    {
        const Vec3 d = b.transform.GetPosition() - a.transform.GetPosition();
        return std::sqrt(d.x * d.x + d.z * d.z);
    }
    int Health() const { return state->current.health; }

    // Runs frames until the condition holds (true) or the frames run out (false).
    template <typename Condition>
    bool RunUntil(int frames, Condition condition)
    {
        for (int i = 0; i < frames; ++i)
        {
            Frame();
            if (condition())
            {
                return true;
            }
        }
        return false;
    }
    bool Played(const std::vector<std::uint32_t>& sounds, std::uint32_t id) const
    {
        return std::find(sounds.begin(), sounds.end(), id) != sounds.end();
    }
};

// The attacking enemy sees the player, is surprised for a second, chases it around the wall along the
// graph once it hides there, strikes it within range (one health lost per strike) and walks home once the
// player has gone out of detection range.
TEST_F(EnemyScenes, AttackingEnemyNoticesChasesAroundAWallStrikesAndWalksHome)
{
    Actor& player = SpawnPlayer({900, 0, 300});
    Actor& enemy = AddEnemy({"enemy", "attackingenemy"}, {0, 0, 0});
    AIBehaviourCore& brain = Brain(enemy);
    const int health = Health();

    Frame();
    EXPECT_EQ(brain.request.kind, Kind::Surprise);
    EXPECT_TRUE(Played(TakeSounds(), 25));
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
    TakeSounds();
    bool struck = RunUntil(400, [&] { return Health() < health; });
    ASSERT_TRUE(struck);
    EXPECT_EQ(Health(), health - 1);
    EXPECT_EQ(brain.request.kind, Kind::Attack);
    EXPECT_TRUE(Played(TakeSounds(), 28));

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
    SpawnPlayer({110, 0, -390});
    Actor& enemy = AddEnemy({"enemy", "staticenemy"}, {0, 0, -500});
    const int health = Health();
    const Vec3 start = enemy.transform.GetPosition();
    bool faced = false;
    const bool struck = RunUntil(400,
                                 [&]
                                 {
                                     const Vec3 f = enemy.transform.GetForward();
                                     faced = faced || (f.x > 0.6f && f.z > 0.6f);
                                     const Vec3 p = enemy.transform.GetPosition();
                                     EXPECT_LT(std::fabs(p.x - start.x) + std::fabs(p.z - start.z), 1.0f);
                                     return Health() < health;
                                 });
    EXPECT_TRUE(struck);
    EXPECT_TRUE(faced);
    EXPECT_EQ(Health(), health - 1);
    EXPECT_EQ(enemy.GetComponent<AIMovement>(), nullptr);
}

// The fleeing enemy, surprised by a player nearby, runs to a graph node at least 1000 from the player.
TEST_F(EnemyScenes, FleeingEnemyRunsToANodeFarFromThePlayer)
{
    Actor& player = SpawnPlayer({0, 0, -1600});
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

// An enemy tagged "hidingwithwaypoints" runs to the node nearest its nearest hiding spot, stands there
// through its patrol's wait and then patrols around it: each leg to a node near where the leg begins, and
// back to the spot's node once its legs have taken it too far. After the first, the legs follow one another
// without a wait, so where the enemy stands at a given second says little (at the tenth, since the turn
// clamp, it stood 609 from the spot). Each step is held to the flight's and the patrol's own numbers instead
// (BT_Leaf_RunAwayFromPlayer, BT_Leaf_MoveToNearbyPosition, AIMovement):
// - The flight ends at the first look (the tree looks twice a frame) that finds the enemy within 125 of its
//   goal, the node nearest the spot.
// - It stands still until its patrol begins: waiting, it is given no velocity.
// - A patrol leg goes to a node within 500 (the patrol radius) of where it begins, and begins only within 500
//   of the spot (farther away the enemy hides again, going back to the spot's node).
// - The first leg starts from rest, and the enemy runs (800 a second, 13.3 a frame) only while the leg's
//   goal lies within its walk cone (cosine 0.7: 45.6 degrees either side of its facing; the turn clamp, 10
//   rad a second, decides only how soon that is). Nothing stands between, so it steers straight at the goal,
//   and its distance to the goal only shrinks. The farthest it can get from where it set out is then along
//   the cone's edge: the logarithmic spiral around the goal r = d exp(-phi cot 45.6 degrees), whose farthest
//   point from the start is 1.073 d, for a goal d away. One frame's run more covers the frame's step being
//   taken along the facing the frame began with.
// Where a later leg begins is known to a frame's run (the test sees the enemy once a frame). The game's
// distances come from the square-root estimate, within its documented relative bound.
TEST_F(EnemyScenes, HidingEnemyRunsToItsHidingSpot)
{
    constexpr float Arrived = 125.0f;
    constexpr float PatrolRadius = 500.0f;
    constexpr float HiddenDistance = 500.0f;
    constexpr float Run = 800.0f / 60.0f;
    constexpr float SpiralReach = 1.073f;
    constexpr float Estimate = 1.0f + CommonUtilities::kReciprocalSqrtEstimateError;
    constexpr int LastFrame = 1200;  // twenty seconds: the wait, and some thirty legs after it
    const Vec3 spot{1100, 0, -3900};
    AddMarker("hidingspot", spot);
    AddMarker("hidingspot", {-1300, 0, 2300});
    SpawnPlayer({0, 0, -1600});
    Actor& enemy = AddEnemy({"enemy", "fleeingenemy", "hidingwithwaypoints"}, {0, 0, -2200});
    AIBehaviourCore& brain = Brain(enemy);
    const KivG_Node* spotNode = scene->GetNavigationGraph()->FindNearestNode(spot);
    ASSERT_NE(spotNode, nullptr);
    const auto flat = [](const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); };
    int frame = 0;
    bool fled = false;
    for (; frame < LastFrame && !(fled && brain.request.kind != Kind::Move); ++frame)
    {
        Frame();
        fled = fled || brain.request.kind == Kind::Move;
    }
    ASSERT_TRUE(fled);
    const Vec3 hidden = enemy.transform.GetPosition();
    EXPECT_LT(flat(hidden, spotNode->centre), Arrived * Estimate) << hidden.x << " " << hidden.z;

    // It stands where it hid until its first patrol leg begins.
    for (; frame < LastFrame && brain.request.kind != Kind::Move; ++frame)
    {
        const Vec3 before = enemy.transform.GetPosition();
        ASSERT_LT(flat(before, hidden), 0.01f) << "frame " << frame;
        Frame();
    }
    ASSERT_EQ(brain.request.kind, Kind::Move) << "no patrol within the twenty seconds";
    Vec3 goal = brain.request.targetPoint;
    EXPECT_NE(goal, spotNode->centre);
    EXPECT_LT(flat(goal, hidden), PatrolRadius * Estimate);

    // The first leg keeps within the cone's spiral of where it set out.
    const float firstLegReach = SpiralReach * flat(goal, hidden) + Run;
    for (; frame < LastFrame && brain.request.kind == Kind::Move && brain.request.targetPoint == goal;
         ++frame)
    {
        const Vec3 p = enemy.transform.GetPosition();
        ASSERT_LT(flat(p, hidden), firstLegReach) << "frame " << frame << " at " << p.x << " " << p.z;
        Frame();
    }

    // Every later leg: a patrol leg near where it begins, begun near the spot, or a leg back to the spot's
    // node.
    int legs = 1;
    Vec3 previous = enemy.transform.GetPosition();
    for (; frame < LastFrame; ++frame)
    {
        Frame();
        const Vec3 p = enemy.transform.GetPosition();
        if (brain.request.kind == Kind::Move && brain.request.targetPoint != goal)
        {
            goal = brain.request.targetPoint;
            ++legs;
            SCOPED_TRACE(testing::Message()
                         << "leg " << legs << " at frame " << frame << " from " << previous.x << " "
                         << previous.z << " to " << goal.x << " " << goal.z);
            if (goal != spotNode->centre)
            {
                EXPECT_LT(std::min(flat(goal, previous), flat(goal, p)), PatrolRadius * Estimate);
                EXPECT_LT(std::min(flat(spot, previous), flat(spot, p)), HiddenDistance * Estimate);
            }
        }
        previous = p;
    }
    EXPECT_GE(legs, 2) << "the legs follow one another";
}

// At 8 frames a second (1.25 rad of turning a frame) an attacker whose quarry steps aside across flat ground
// turns to it and heads straight for it: it steers at the player rather than along the graph, the angle
// between its facing and the player never changes side from one frame to the next (beyond the steering's
// dead zone), and it gets within striking range as fast as a straight walk allows.
TEST_F(EnemyScenes, AtEightFramesASecondAChasingAttackerHeadsStraightForThePlayer)
{
    constexpr float Frame8 = 1.0f / 8.0f;
    constexpr float DeadZone = 0.05f;  // the steering's, as the sine of the angle
    Actor& player = SpawnPlayer({-900, 0, -1700});
    Actor& enemy = AddEnemy({"enemy", "attackingenemy"}, {0, 0, -2500});
    AIBehaviourCore& brain = Brain(enemy);
    bool chasing = false;
    for (int i = 0; i < 40 && !chasing; ++i)
    {
        Frame(Frame8);
        chasing = brain.request.kind == Kind::Move && brain.request.targetActor == &player;
    }
    ASSERT_TRUE(chasing);

    // The player steps a right angle aside of where the attacker faces, 1200 away.
    const Vec3 at = enemy.transform.GetPosition();
    const Vec3 right = enemy.transform.GetRight();
    const Vec3 aside{at.x + 1200.0f * right.x, 0.0f, at.z + 1200.0f * right.z};
    Teleport(player, aside);
    const auto angleToPlayer = [&]
    {
        const Vec3 d = player.transform.GetPosition() - enemy.transform.GetPosition();
        const Vec3 f = enemy.transform.GetForward();
        const Vec3 r = enemy.transform.GetRight();
        return std::atan2(r.x * d.x + r.z * d.z, f.x * d.x + f.z * d.z);
    };
    std::ostringstream angles;
    float previous = angleToPlayer();
    int flips = 0;
    bool followedPath = false;
    float seconds = 0.0f;
    while (FlatDistance(enemy, player) > 175.0f && seconds < 6.0f)
    {
        Frame(Frame8);
        seconds += Frame8;
        followedPath = followedPath || enemy.GetComponent<AIMovement>()->usePath;
        const float angle = angleToPlayer();
        angles << angle << " ";
        if (angle * previous < 0.0f && std::fabs(std::sin(angle)) > DeadZone &&
            std::fabs(std::sin(previous)) > DeadZone)
        {
            ++flips;
        }
        previous = angle;
    }
    EXPECT_FALSE(followedPath) << "the ground along the line to the player's feet was not found";
    EXPECT_EQ(flips, 0) << "angles to the player, frame by frame: " << angles.str();
    // 1200 at 5 m/s is 2.4 s; turning the right angle takes two frames more.
    EXPECT_LT(seconds, 3.0f) << angles.str();
}

bool Flag(Actor& enemy, const char* name)
{
    const AnimatorValue* value = enemy.GetComponent<Kiv::AnimatorComponent>()->GetParameters()->Find(name);
    return value != nullptr && std::get<bool>(*value);
}

// The animator follows the request: surprised, then walking (the fleeing enemy scared, one frame after the
// others), then dead.
TEST_F(EnemyScenes, AnimatorsFollowTheRequests)
{
    SpawnPlayer({0, 0, -1600});
    Actor& attacker = AddEnemy({"enemy", "attackingenemy"}, {-600, 0, -1300}, "SK_CH_AttackingEnemy");
    Actor& fleeing = AddEnemy({"enemy", "fleeingenemy"}, {600, 0, -1300}, "SK_CH_FleeingEnemy");
    ASSERT_NE(attacker.GetComponent<Kiv::AnimatorComponent>(), nullptr);
    ASSERT_NE(fleeing.GetComponent<Kiv::AnimatorComponent>(), nullptr);
    Frame();
    EXPECT_EQ(Brain(fleeing).request.kind, Kind::Surprise);
    EXPECT_TRUE(Flag(attacker, "Surprise"));
    EXPECT_FALSE(Flag(fleeing, "Surprise"));  // a frame late
    Frame();
    EXPECT_TRUE(Flag(fleeing, "Surprise"));
    ASSERT_TRUE(RunUntil(120, [&] { return Flag(attacker, "IsMoving") && Flag(fleeing, "IsMoving"); }));
    EXPECT_FALSE(Flag(attacker, "Surprise"));
    EXPECT_TRUE(Flag(fleeing, "IsScared"));
    EXPECT_FALSE(Flag(attacker, "IsScared"));
    Brain(attacker).Kill(false, 0, 0, 0);
    Frame();
    EXPECT_TRUE(Flag(attacker, "IsDead"));
    EXPECT_FALSE(Flag(attacker, "IsMoving"));
}

// The same seed gives the same run: a patrolling attacker and a fleeing enemy end where they ended before.
class SeededRun : public EnemyScenes
{
public:
    void TestBody() override {}
    std::vector<Vec3> Run()
    {
        SpawnPlayer({-1000, 0, -1500});
        Actor& patrol = AddEnemy({"enemy", "attackingenemy"}, {1000, 0, -3000});
        Actor& flee = AddEnemy({"enemy", "fleeingenemy"}, {-1000, 0, -2000});
        Frames(900);
        return {patrol.transform.GetPosition(), flee.transform.GetPosition()};
    }
};

TEST(EnemySeeds, TheSameSeedGivesTheSameRun)
{
    std::vector<CommonUtilities::Vector3<float>> first;
    std::vector<CommonUtilities::Vector3<float>> second;
    {
        SeededRun run;
        first = run.Run();
    }
    {
        SeededRun run;
        second = run.Run();
    }
    EXPECT_EQ(first, second);
    // The patrol walked (10 s of waiting, then a node within 500).
    EXPECT_GT((first[0] - CommonUtilities::Vector3<float>(1000, first[0].y, -3000)).Length(), 50.0f);
}
}  // namespace
