/*
 * Ticks single behaviour tree leaves against a small world and checks the status they return and
 * the request they leave on the enemy's brain. A leaf gets its input from the tree (player,
 * distance, frame time), the enemy's tags, its AIAction and the current request; nothing here
 * carries a request out, so the tests set its later states by hand. The two table tests rebuild
 * the world for each row, while the wait and surprise tests keep one leaf alive because those
 * leaves remember something between ticks. The last test fixes the random seed to compare whole
 * series of chosen targets.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/world/Actor.h"
#include "engine/world/NavigationGraph.h"
#include "game/gameplay/ai/AIAction.h"
#include "game/gameplay/ai/AIBehaviourCore.h"
#include "game/gameplay/ai/AIRandom.h"
#include "game/gameplay/ai/bt/BehaviourTree.h"
#include "game/gameplay/ai/bt/leaves/BT_Leaf_AmIHome.h"
#include "game/gameplay/ai/bt/leaves/BT_Leaf_AttackPlayer.h"
#include "game/gameplay/ai/bt/leaves/BT_Leaf_EnterCombat.h"
#include "game/gameplay/ai/bt/leaves/BT_Leaf_IsAttackReady.h"
#include "game/gameplay/ai/bt/leaves/BT_Leaf_IsInCombat.h"
#include "game/gameplay/ai/bt/leaves/BT_Leaf_IsPlayerInAttackRange.h"
#include "game/gameplay/ai/bt/leaves/BT_Leaf_IsPlayerInSight.h"
#include "game/gameplay/ai/bt/leaves/BT_Leaf_IsPlayerNearby.h"
#include "game/gameplay/ai/bt/leaves/BT_Leaf_MoveToHome.h"
#include "game/gameplay/ai/bt/leaves/BT_Leaf_MoveToNearbyPosition.h"
#include "game/gameplay/ai/bt/leaves/BT_Leaf_MoveToPlayer.h"
#include "game/gameplay/ai/bt/leaves/BT_Leaf_RunAwayFromPlayer.h"
#include "game/gameplay/ai/bt/leaves/BT_Leaf_StareAtPlayer.h"
#include "game/gameplay/ai/bt/leaves/BT_Leaf_Suprise.h"
#include "game/gameplay/ai/bt/leaves/BT_Leaf_WaitThreeSeconds.h"
#include "tests/game/gameplay/ai/EnemyWorld.h"

namespace
{
using Kind = AIRequestKind;
using State = AIRequestState;

// An enemy at the origin (home there too), a player, a floor and a graph of 100-unit cells over
// [-3000, 3000] x [-3000, 3000].
class BehaviourLeaves : public EnemyWorld
{
public:
    void SetUp() override
    {
        EnemyWorld::SetUp();
        AddFloor(-3000, 3000, -3000, 3000);
        BuildGraph(-3000, 3000, -3000, 3000, 250.0f);
        player = &AddPlayer({0, 0, 1000});
        enemy = &AddEnemy({"enemy", "attackingenemy"}, {0, 0, 0});
        tree = &Brain(*enemy).GetTree();
        // Set by hand because the tests tick leaves directly, without running the whole tree
        // first. Tests that depend on playerDistance or deltaTime set those themselves for the
        // same reason.
        tree->player = player;
        request = &Brain(*enemy).request;
        *request = AIRequest::Reset();
    }

    template <typename Leaf>
    BT_Status Tick()
    {
        // A new leaf for each call, so nothing stored in the leaf lasts from one Tick to the next.
        // What has to last must sit in the tree, the request or the enemy; a test of a leaf's own
        // memory has to hold the leaf itself.
        Leaf leaf(tree);
        return leaf.Tick();
    }

    // These point into the current world. SetUp assigns all four again, so a copy taken before a
    // TearDown must not be used after it.
    Actor* player = nullptr;
    Actor* enemy = nullptr;
    BehaviourTree* tree = nullptr;
    AIRequest* request = nullptr;
};

// One row of the condition table. The run function both arranges the world and ticks the leaf; it
// gets the fixture as an argument because the world is rebuilt after the table is made, so a
// captured actor pointer would be stale.
struct ConditionCase
{
    const char* what;
    std::function<BT_Status(BehaviourLeaves&)> run;
    BT_Status expected;
};

// The condition leaves at values on both sides of their thresholds, well clear of them (distances are
// measured with an estimate).
TEST_F(BehaviourLeaves, ConditionsAnswerByTheirRule)
{
    using S = BT_Status;
    auto nearby = [](float distance, bool doubled)
    {
        // Captures by value, since the inner function is called long after the parameters of the
        // outer one are gone.
        return [=](BehaviourLeaves& t)
        {
            if (doubled)
            {
                // The tag widens the range: 4000 succeeds with it, although 3010 already fails
                // without it.
                t.enemy->AddTag("doubledetection");
            }
            t.tree->playerDistance = distance;
            return t.Tick<BT_Leaf_IsPlayerNearby>();
        };
    };
    auto inRange = [](float distance)
    {
        return [=](BehaviourLeaves& t)
        {
            t.tree->playerDistance = distance;
            return t.Tick<BT_Leaf_IsPlayerInAttackRange>();
        };
    };
    auto home = [](float distance)
    {
        return [=](BehaviourLeaves& t)
        {
            // The factors 0.6 and 0.8 keep the length while using both flat axes: 490 becomes
            // (294, 0, 392), which is 490 from home at the origin.
            Teleport(*t.enemy, {distance * 0.6f, 0.0f, distance * 0.8f});
            return t.Tick<BT_Leaf_AmIHome>();
        };
    };
    auto ready = [](float seconds)
    {
        return [=](BehaviourLeaves& t)
        {
            t.enemy->GetComponent<AIAction>()->attackTimer = seconds;
            return t.Tick<BT_Leaf_IsAttackReady>();
        };
    };
    const std::vector<ConditionCase> cases = {
        {"nearby at 2990", nearby(2990, false), S::Success},
        {"nearby at 3010", nearby(3010, false), S::Failure},
        {"doubled detection at 4000", nearby(4000, true), S::Success},
        {"doubled detection at 6010", nearby(6010, true), S::Failure},
        {"nearby without a player",
         [](BehaviourLeaves& t)
         {
             // The player is taken out of the tags as well as out of the tree, so that a lookup by
             // tag cannot find it either. The distance of 10 is well inside the range, so the
             // failure can only come from the missing player.
             t.scene->RemoveActorFromTags(t.player);
             t.tree->player = nullptr;
             t.tree->playerDistance = 10;
             return t.Tick<BT_Leaf_IsPlayerNearby>();
         },
         S::Failure},
        {"attack range at 170", inRange(170), S::Success},
        {"attack range at 180", inRange(180), S::Failure},
        {"home at 490", home(490), S::Success},
        {"home at 510", home(510), S::Failure},
        {"attack ready after 3.1 s", ready(3.1f), S::Success},
        {"attack not ready after 2.9 s", ready(2.9f), S::Failure},
        {"not in combat", [](BehaviourLeaves& t) { return t.Tick<BT_Leaf_IsInCombat>(); }, S::Failure},
        {"in combat after entering it",
         [](BehaviourLeaves& t)
         {
             // Entering and asking are done by two separate leaf objects, so this also shows that
             // the combat state is kept outside the leaf.
             EXPECT_EQ(t.Tick<BT_Leaf_EnterCombat>(), S::Success);
             return t.Tick<BT_Leaf_IsInCombat>();
         },
         S::Success},
    };
    for (const ConditionCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The framework has already called SetUp once, so that world is dropped before the first
        // row and the last one is left for the framework to tear down. Without the rebuild, tags,
        // teleports and timers from one row would leak into the next.
        TearDown();
        SetUp();
        EXPECT_EQ(c.run(*this), c.expected);
    }
}

// Sight is a ray from the enemy's eyes to the player's: a wall between them blocks it.
TEST_F(BehaviourLeaves, SightIsBlockedByAWall)
{
    // Checked first without the wall, so that the failure below can only come from the wall, which
    // stands at z 500, halfway to the player at z 1000.
    EXPECT_EQ(Tick<BT_Leaf_IsPlayerInSight>(), BT_Status::Success);
    AddWall({0, 200, 500}, {300, 200, 20});
    EXPECT_EQ(Tick<BT_Leaf_IsPlayerInSight>(), BT_Status::Failure);
}

// The wait never runs: it fails until more than 10 s of tree time have gathered, succeeds once, starts over.
TEST_F(BehaviourLeaves, WaitSucceedsOnceAfterTenSeconds)
{
    // One leaf for the whole test, because the gathered time is its own member.
    BT_Leaf_WaitThreeSeconds wait(tree);
    tree->deltaTime = 1.0f;
    // Ten ticks of 1 s add up to exactly 10, which floats hold without rounding, and 10 is not yet
    // more than 10. The next tick of 0.01 s passes the limit, succeeds and sets the timer back to
    // 0, so the tick after it has only 0.01 s and fails again.
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_EQ(wait.Tick(), BT_Status::Failure) << i;
    }
    tree->deltaTime = 0.01f;
    EXPECT_EQ(wait.Tick(), BT_Status::Success);
    EXPECT_EQ(wait.timer, 0.0f);
    EXPECT_EQ(wait.Tick(), BT_Status::Failure);
}

// One row of the action table: the request the leaf finds, changes to the world, the tick, and
// then the expected status, kind and state. The check function looks at what those three do not
// cover, such as the target and the give-up distance.
struct ActionCase
{
    const char* what;
    AIRequest before;
    std::function<void(BehaviourLeaves&)> arrange;
    std::function<BT_Status(BehaviourLeaves&)> run;
    BT_Status expected;
    Kind kind;
    State state;
    std::function<void(BehaviourLeaves&)> check;
};

TEST_F(BehaviourLeaves, ActionsWriteTheirRequests)
{
    using S = BT_Status;
    const AIRequest none = AIRequest::Reset();
    // Builds a walk with no target actor. The rows use (5, 5, 5) as an old target that no leaf
    // would choose, so a target that was rewritten is easy to tell from one that was kept.
    auto move = [](State state, const Vec3& target, float giveUp = AIRequest::NoGiveUp) {
        return AIRequest{Kind::Move, state, target, nullptr, giveUp};
    };
    auto nothing = [](BehaviourLeaves&) {};
    // 600 from home, which is well beyond the 240 at which the walk home counts as done.
    auto awayFromHome = [](BehaviourLeaves& t) { Teleport(*t.enemy, {0, 0, -600}); };
    // For leaves that go after the player: the request must name the actor and also hold its
    // present position.
    auto targetsPlayer = [](BehaviourLeaves& t)
    {
        EXPECT_EQ(t.request->targetActor, t.player);
        EXPECT_EQ(t.request->targetPoint, t.player->transform.GetPosition());
    };
    const std::vector<ActionCase> cases = {
        {"stare", none, nothing, [](auto& t) { return t.template Tick<BT_Leaf_StareAtPlayer>(); }, S::Success,
         Kind::Face, State::Started,
         [](auto& t) { EXPECT_EQ(t.request->targetPoint, t.player->transform.GetPosition()); }},
        {"home, away: a new walk", none, awayFromHome,
         [](auto& t) { return t.template Tick<BT_Leaf_MoveToHome>(); }, S::Running, Kind::Move,
         State::Started, [](auto& t) { EXPECT_EQ(t.request->targetPoint, Vec3(0, 0, 0)); }},
        {"home, away, walk under way: keeps its progress", move(State::Started, {5, 5, 5}), awayFromHome,
         [](auto& t) { return t.template Tick<BT_Leaf_MoveToHome>(); }, S::Running, Kind::Move,
         State::Started, [](auto& t) { EXPECT_EQ(t.request->targetPoint, Vec3(0, 0, 0)); }},
        {"home, away, a finished walk: sets off again", move(State::Finished, {5, 5, 5}), awayFromHome,
         [](auto& t) { return t.template Tick<BT_Leaf_MoveToHome>(); }, S::Running, Kind::Move,
         State::Started, nothing},
        {"home, within 240", move(State::Started, {5, 5, 5}),
         [](auto& t) {
             // Exactly 240 already counts as arrived. The walk is then cleared to kind None,
             // although its state was still Started.
             Teleport(*t.enemy, {0, 0, 240});
         },
         [](auto& t) { return t.template Tick<BT_Leaf_MoveToHome>(); }, S::Success, Kind::None,
         State::Started, nothing},
        {"chase: a new one", none, [](auto& t) { t.tree->playerDistance = 1000; },
         [](auto& t) { return t.template Tick<BT_Leaf_MoveToPlayer>(); }, S::Running, Kind::Move,
         State::Started,
         [=](auto& t)
         {
             targetsPlayer(t);
             EXPECT_EQ(t.request->giveUpDistance, 1500.0f);
         }},
        {"chase under way keeps state and give-up", move(State::Fresh, {5, 5, 5}, 777.0f),
         [](auto& t) { t.tree->playerDistance = 1000; },
         [](auto& t) { return t.template Tick<BT_Leaf_MoveToPlayer>(); }, S::Running, Kind::Move,
         State::Fresh,
         [=](auto& t)
         {
             // Fresh and 777 are values a new chase would not write, as it gives Started and 1500
             // at this distance. Finding them afterwards shows that only the target was brought up
             // to date.
             targetsPlayer(t);
             EXPECT_EQ(t.request->giveUpDistance, 777.0f);
         }},
        {"chase within 120", move(State::Started, {5, 5, 5}), [](auto& t) { t.tree->playerDistance = 120; },
         [](auto& t) { return t.template Tick<BT_Leaf_MoveToPlayer>(); }, S::Success, Kind::None,
         State::Started, nothing},
        {"chase finished", move(State::Finished, {5, 5, 5}), [](auto& t) { t.tree->playerDistance = 1000; },
         [](auto& t) { return t.template Tick<BT_Leaf_MoveToPlayer>(); }, S::Success, Kind::None,
         State::Started, nothing},
        {"attack: starts", none, nothing, [](auto& t) { return t.template Tick<BT_Leaf_AttackPlayer>(); },
         S::Running, Kind::Attack, State::Started,
         [=](auto& t)
         {
             // An attack aims at the player just as a chase does, but with a give-up distance of
             // 0.
             targetsPlayer(t);
             EXPECT_EQ(t.request->giveUpDistance, 0.0f);
         }},
        {"attack: under way", AIRequest{Kind::Attack, State::Striking, {}, nullptr, 0.0f}, nothing,
         [](auto& t) { return t.template Tick<BT_Leaf_AttackPlayer>(); }, S::Running, Kind::Attack,
         State::Striking, nothing},
        {"attack: finished", AIRequest{Kind::Attack, State::Finished, {}, nullptr, 0.0f}, nothing,
         [](auto& t) { return t.template Tick<BT_Leaf_AttackPlayer>(); }, S::Success, Kind::None,
         State::Started, nothing},
        {"patrol: nopatrol", none, [](auto& t) { t.enemy->AddTag("nopatrol"); },
         [](auto& t) { return t.template Tick<BT_Leaf_MoveToNearbyPosition>(); }, S::Failure, Kind::None,
         State::Started, nothing},
        {"patrol: starts a walk to a node within 500", none, nothing,
         [](auto& t) { return t.template Tick<BT_Leaf_MoveToNearbyPosition>(); }, S::Running, Kind::Move,
         State::Started,
         [](auto& t)
         {
             // The enemy stands at the origin, so the length of the target point is its distance
             // from the enemy. The null actor below means the walk goes to a fixed point and does
             // not follow the player.
             EXPECT_LT(t.request->targetPoint.Length(), 500.0f);
             EXPECT_EQ(t.request->giveUpDistance, 5000.0f);
             EXPECT_EQ(t.request->targetActor, nullptr);
         }},
        {"patrol: while a walk goes on", move(State::Started, {5, 5, 5}), nothing,
         [](auto& t) { return t.template Tick<BT_Leaf_MoveToNearbyPosition>(); }, S::Failure, Kind::Move,
         State::Started, nothing},
        {"patrol: walk finished", move(State::Finished, {5, 5, 5}), nothing,
         [](auto& t) { return t.template Tick<BT_Leaf_MoveToNearbyPosition>(); }, S::Success, Kind::None,
         State::Started, nothing},
        {"flight: any walk under way, far from its end", move(State::Finished, {0, 0, 130}), nothing,
         [](auto& t) { return t.template Tick<BT_Leaf_RunAwayFromPlayer>(); }, S::Running, Kind::Move,
         State::Finished, nothing},
        {"flight: arrived within 120", move(State::Started, {0, 0, 120}), nothing,
         [](auto& t) { return t.template Tick<BT_Leaf_RunAwayFromPlayer>(); }, S::Success, Kind::None,
         State::Started, nothing},
        {"flight: to a node on the same level at least 1000 from the player", none, nothing,
         [](auto& t) { return t.template Tick<BT_Leaf_RunAwayFromPlayer>(); }, S::Running, Kind::Move,
         State::Started,
         [](auto& t)
         {
             // The player is at (0, 0, 1000), so the distance has to be taken from there, while
             // the plain length is measured from the enemy at the origin.
             const Vec3 to = t.request->targetPoint;
             EXPECT_GE((to - t.player->transform.GetPosition()).Length(), 1000.0f);
             EXPECT_LT(to.Length(), 2500.0f);
             EXPECT_EQ(t.request->giveUpDistance, AIRequest::NoGiveUp);
         }},
        {"hiding: a spot within 490 means hidden", move(State::Fresh, {}),
         [](auto& t)
         {
             *t.request = AIRequest{};
             // This step runs after the row's own request was written, so the leaf sees the
             // default request set just above and not the walk from the table.
             t.enemy->AddTag("hidingwithwaypoints");
             // The far spot, about 2828 away, is added first, so a leaf that simply took the first
             // spot would not find itself hidden.
             t.AddMarker({"hidingspot"}, {2000, 0, 2000});
             t.AddMarker({"hidingspot"}, {0, 0, -490});
         },
         [](auto& t) { return t.template Tick<BT_Leaf_RunAwayFromPlayer>(); }, S::Failure, Kind::None,
         State::Started, nothing},
        {"hiding: to the node nearest the nearest spot", none,
         [](auto& t)
         {
             t.enemy->AddTag("hidingwithwaypoints");
             // The second spot is the nearer one, about 1421 away against 2828, so again the order
             // of adding must not decide.
             t.AddMarker({"hidingspot"}, {2000, 0, 2000});
             t.AddMarker({"hidingspot"}, {-1000, 0, -1010});
         },
         [](auto& t) { return t.template Tick<BT_Leaf_RunAwayFromPlayer>(); }, S::Running, Kind::Move,
         State::Started,
         [](auto& t)
         {
             const Vec3 to = t.request->targetPoint;
             // The target is a graph node and not the spot itself, so it only has to lie close by;
             // with cells of 100 units, 150 leaves enough room. The tag stays, as there are spots
             // to use.
             EXPECT_LT((to - Vec3(-1000, 0, -1010)).Length(), 150.0f);
             EXPECT_TRUE(t.enemy->HasTag("hidingwithwaypoints"));
         }},
        {"hiding without spots: flees by nodes from then on", none,
         [](auto& t) { t.enemy->AddTag("hidingwithwaypoints"); },
         [](auto& t) { return t.template Tick<BT_Leaf_RunAwayFromPlayer>(); }, S::Failure, Kind::None,
         State::Started, [](auto& t) { EXPECT_FALSE(t.enemy->HasTag("hidingwithwaypoints")); }},
    };
    for (const ActionCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        *request = c.before;
        // Runs after the row's request is written, so it can still replace it. Both have to follow
        // SetUp, which resets the request and assigns the pointer anew.
        c.arrange(*this);
        EXPECT_EQ(c.run(*this), c.expected);
        EXPECT_EQ(request->kind, c.kind);
        EXPECT_EQ(request->state, c.state);
        c.check(*this);
    }
}

// The surprise fires when more than 5 s gathered (an enemy starts with 100), turns the enemy to the player
// and runs until the surprise has played; it then succeeds for good. A short gap clears the gathered time
// and succeeds without a surprise.
TEST_F(BehaviourLeaves, SurpriseFiresOnceAfterAQuietSpell)
{
    // The same leaf is used up to the second success, because having fired is remembered in its
    // done member.
    BT_Leaf_Suprise surprise(tree);
    // Puts the player on the +x side, so a forward x of about 1 shows that the enemy has turned to
    // it.
    Teleport(*player, {1000, 0, 0});
    EXPECT_EQ(surprise.Tick(), BT_Status::Running);
    EXPECT_EQ(request->kind, Kind::Surprise);
    EXPECT_EQ(request->state, State::Started);
    EXPECT_NEAR(enemy->transform.GetForward().x, 1.0f, 1e-3f);
    EXPECT_EQ(enemy->GetComponent<AIAction>()->surpriseAccumulator, 0.0f);
    // The test plays the part of whatever carries out the request: the leaf keeps running while
    // the state is Playing and succeeds once it is Finished.
    request->state = State::Playing;
    EXPECT_EQ(surprise.Tick(), BT_Status::Running);
    request->state = State::Finished;
    EXPECT_EQ(surprise.Tick(), BT_Status::Success);
    EXPECT_TRUE(surprise.done);
    *request = AIRequest::Reset();
    // 50 s would be enough for a new surprise, so success with an empty request shows that the
    // done flag holds it back.
    enemy->GetComponent<AIAction>()->surpriseAccumulator = 50.0f;
    EXPECT_EQ(surprise.Tick(), BT_Status::Success);
    EXPECT_EQ(request->kind, Kind::None);

    // A new leaf that has not fired yet, so here it is the 4.9 s, just under the limit of 5, that
    // prevents the surprise.
    BT_Leaf_Suprise quiet(tree);
    enemy->GetComponent<AIAction>()->surpriseAccumulator = 4.9f;
    EXPECT_EQ(quiet.Tick(), BT_Status::Success);
    EXPECT_EQ(request->kind, Kind::None);
    EXPECT_EQ(enemy->GetComponent<AIAction>()->surpriseAccumulator, 0.0f);
}

// The same seed picks the same patrol and flight targets.
TEST_F(BehaviourLeaves, TheSameSeedMakesTheSameChoices)
{
    // Collects ten targets, patrol and flight in turn, from one random stream, so a change in how
    // often either leaf draws also shifts the choices after it. The request is reset before each
    // tick because a walk under way would make the patrol leaf fail and the flight leaf keep its
    // old target.
    auto choose = [this]()
    {
        std::vector<Vec3> targets;
        for (int i = 0; i < 5; ++i)
        {
            *request = AIRequest::Reset();
            Tick<BT_Leaf_MoveToNearbyPosition>();
            targets.push_back(request->targetPoint);
            *request = AIRequest::Reset();
            Tick<BT_Leaf_RunAwayFromPlayer>();
            targets.push_back(request->targetPoint);
        }
        return targets;
    };
    AIRandom::UseFixedSeed(7);
    const auto first = choose();
    AIRandom::UseFixedSeed(7);
    EXPECT_EQ(choose(), first);
    // A different seed must change the series; otherwise leaves that ignored the generator would
    // pass the comparison above.
    AIRandom::UseFixedSeed(8);
    EXPECT_NE(choose(), first);
    // The checks above do not end the test when they fail, so this line is still reached and later
    // tests do not inherit the fixed stream.
    AIRandom::UseRandomDevice();
}
}  // namespace
