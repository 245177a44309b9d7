// The action level's attacking enemies against a player at the frame rates a person plays at: where the
// game restarts the player, and fights fought as the README tells a person to fight them.
#include <gtest/gtest.h>

#include <SDL_mouse.h>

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
#include "game/gameplay/ai/AIRequest.h"
#include "game/gameplay/player/PlayerStateComponent.h"
#include "tests/engine/assets/animation/AnimationTestSupport.h"
#include "tests/game/gameplay/ai/ActionLevelWorld.h"

namespace
{
using EnemyFightTest::ActionLevelWorld;
using EnemyFightTest::RestartPoint;

// The sample level's restart points: its start, two checkpoints and the places in front of two pods.
constexpr int LevelRestartPoints = 5;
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
    ASSERT_EQ(points.size(), static_cast<std::size_t>(LevelRestartPoints))
        << "one row for each restart point";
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
                         testing::Combine(testing::Range(0, LevelRestartPoints), testing::Values(15, 30)),
                         [](const testing::TestParamInfo<std::tuple<int, int>>& info)
                         {
                             return "Point" + std::to_string(std::get<0>(info.param)) + "At" +
                                    std::to_string(std::get<1>(info.param)) + "Fps";
                         });

// How a person fights, as the README tells it: setting out toward the attacker with the camera on it, the
// person stops when it notices them (it hops in surprise) and lets it come. Then either the charge (it runs
// where the camera looks) once the attacker is as near as the README says to charge from, the key held a
// little under a second; or, up close, the flame. A person's aim is a few degrees off, and the mouse turns
// the camera at most half a turn a second.
constexpr float ChargeFrom = 500.0f;  // the README: "5 m or more"
constexpr float FlameFrom = 200.0f;   // up close
constexpr float ChargeHoldSeconds = 0.8f;
constexpr float FlameSeconds = 1.0f;
constexpr float AimErrorRadians = 0.07f;  // 4 degrees
constexpr float CameraTurnRate = 3.14159265f;
constexpr float NoticeSeconds = 20.0f;
constexpr float FightSeconds = 40.0f;
constexpr int FewTries = 3;

enum class Attack
{
    Charge,
    Flame,
};

struct Fight
{
    const char* name;
    int attacker;  // an index of Attackers: the overlook's, then the crash site's
    float fromX;   // where the person sets out from, more than 30 m from it on the ground it stands on
    float fromZ;
    int framesPerSecond;
};

const Fight Fights[] = {
    {"Overlook8", 0, -600.0f, 6700.0f, 8},   {"Overlook15", 0, -600.0f, 6700.0f, 15},
    {"Overlook30", 0, -600.0f, 6700.0f, 30}, {"CrashSite8", 1, 750.0f, 8600.0f, 8},
    {"CrashSite15", 1, 750.0f, 8600.0f, 15}, {"CrashSite30", 1, 750.0f, 8600.0f, 30},
};

// What the fight came to.
struct Outcome
{
    bool defeated = false;
    bool defeatedByTheAttack = false;  // while the charge key was held or the flame burned
    int tries = 0;
    int health = 0;
    std::string story;
};

class PersonFights : public ActionLevelWorld
{
protected:
    Actor& TheAttacker(const Fight& fight) const
    {
        const std::vector<Actor*> attackers = Attackers();
        EXPECT_LT(fight.attacker, static_cast<int>(attackers.size()));
        return *attackers.at(static_cast<std::size_t>(fight.attacker));
    }

    // The camera a step nearer to the heading of the attacker, a few degrees off, as a person's mouse.
    void Look(const Actor& attacker, float frame)
    {
        const float goal = Heading(Position(*player), Position(attacker)) + AimErrorRadians;
        const float turn = std::remainder(goal - CameraHeading(), 2.0f * 3.14159265f);
        TurnCamera(CameraHeading() + std::clamp(turn, -CameraTurnRate * frame, CameraTurnRate * frame));
    }

    // Walks from the fight's starting point toward the attacker until it notices the player.
    bool Approach(Actor& attacker, const Fight& fight, float frame)
    {
        const Vec3 at = Position(attacker);
        const Vec3 from{fight.fromX, at.y + 10.0f, fight.fromZ};
        PlacePlayer(from, Heading(from, at));
        const auto& brain = *attacker.GetComponent<AIBehaviourCore>();
        for (float t = 0.0f; t < 1.0f; t += frame)
        {
            Frame(frame);  // settled on the ground, still unnoticed
            EXPECT_EQ(brain.request.kind, AIRequestKind::None) << "set out from too near";
        }
        Press(SDL_SCANCODE_W);
        bool noticed = false;
        for (float t = 0.0f; t < NoticeSeconds && !noticed; t += frame)
        {
            Look(attacker, frame);
            Frame(frame);
            noticed = brain.request.kind == AIRequestKind::Surprise;
        }
        Release(SDL_SCANCODE_W);
        return noticed;
    }

    // The fight, frame by frame, until the attacker or the player is down or the time is up. The player may
    // first be turned away from the attacker by the offset, as a person leaves it who looks round with the
    // camera alone.
    Outcome FightIt(Actor& attacker, Attack attack, float frame, float facingOffset)
    {
        Outcome outcome;
        const auto& brain = *attacker.GetComponent<AIBehaviourCore>();
        if (facingOffset != 0.0f)
        {
            PlacePlayer(CapsuleFoot(), Heading(Position(*player), Position(attacker)) + facingOffset);
        }
        float charging = 0.0f;  // how long the charge key has been held; 0 while it is up
        float flame = 0.0f;     // how long ago the flame was pressed; 0 before the first press
        PlayerStatus status = PlayerStatus::None;
        for (float t = 0.0f; t < FightSeconds && !brain.IsDead() && state->GetCurrent().health > 0;
             t += frame)
        {
            const float distance = FlatDistance(Position(*player), Position(attacker));
            const bool free = state->GetCurrent().status == PlayerStatus::None;
            if (charging == 0.0f)
            {
                Look(attacker, frame);
            }
            const bool flameReady = flame == 0.0f || flame > FlameSeconds + 0.2f;
            if (attack == Attack::Charge && charging == 0.0f && free && distance <= ChargeFrom)
            {
                Press(SDL_SCANCODE_LSHIFT);
                charging = frame;
                ++outcome.tries;
                outcome.story += "charge from " + std::to_string(static_cast<int>(distance)) + " cm; ";
            }
            else if (attack == Attack::Flame && flameReady && free && distance <= FlameFrom)
            {
                MouseButton(true, SDL_BUTTON_LEFT);
                flame = frame;
                ++outcome.tries;
                outcome.story += "flame at " + std::to_string(static_cast<int>(distance)) + " cm; ";
            }
            Frame(frame);
            MouseButton(false, SDL_BUTTON_LEFT);
            const bool attacking = charging > 0.0f || (flame > 0.0f && flame <= FlameSeconds);
            outcome.defeatedByTheAttack = brain.IsDead() && attacking;
            charging += charging > 0.0f ? frame : 0.0f;
            flame += flame > 0.0f ? frame : 0.0f;
            if (charging > ChargeHoldSeconds || (charging > 0.0f && (brain.IsDead() || !free)))
            {
                Release(SDL_SCANCODE_LSHIFT);
                charging = 0.0f;
            }
            const PlayerStatus now = state->GetCurrent().status;
            if (now != status && now != PlayerStatus::None)
            {
                outcome.story += now == PlayerStatus::Stunned ? "bonked; " : "bitten; ";
            }
            status = now;
        }
        Release(SDL_SCANCODE_LSHIFT);
        outcome.defeated = brain.IsDead();
        outcome.health = state->GetCurrent().health;
        return outcome;
    }
};

class ChargeFights : public PersonFights, public testing::WithParamInterface<Fight>
{
};

// Each attacker, met on the way, falls to a charge started from where the README says, within a few tries,
// and the player lives through the fight.
TEST_P(ChargeFights, AnAttackerIsDefeatedByAChargeFromTheAdvisedDistance)
{
    const Fight& fight = GetParam();
    const float frame = 1.0f / static_cast<float>(fight.framesPerSecond);
    Actor& attacker = TheAttacker(fight);
    ASSERT_TRUE(Approach(attacker, fight, frame));
    const AnimationTest::LogCapture log;
    const Outcome outcome = FightIt(attacker, Attack::Charge, frame, 0.0f);
    EXPECT_TRUE(outcome.defeated) << outcome.story;
    EXPECT_TRUE(outcome.defeatedByTheAttack) << outcome.story;
    EXPECT_NE(log.Text().find("Attacking enemy defeated by the charge"), std::string::npos);
    EXPECT_LE(outcome.tries, FewTries) << outcome.story;
    EXPECT_GT(outcome.health, 0) << outcome.story;
}

INSTANTIATE_TEST_SUITE_P(AtPlayedFrameRates, ChargeFights, testing::ValuesIn(Fights),
                         [](const testing::TestParamInfo<Fight>& info)
                         { return std::string(info.param.name); });

class FlameFights : public PersonFights, public testing::WithParamInterface<std::tuple<Fight, float>>
{
};

// The flame pressed once the attacker is up close defeats it within a few tries, also when the player stands
// turned away from it by a third of a right angle, and the player lives through the fight. (Up close the
// flame reaches about that far to either side; turned farther, whether it touches the attacker depends on the
// last centimetre, and so on the processor's rounding.)
TEST_P(FlameFights, AnAttackerUpCloseIsDefeatedByTheFlame)
{
    const auto& [fight, facingOffset] = GetParam();
    const float frame = 1.0f / static_cast<float>(fight.framesPerSecond);
    Actor& attacker = TheAttacker(fight);
    ASSERT_TRUE(Approach(attacker, fight, frame));
    const AnimationTest::LogCapture log;
    const Outcome outcome = FightIt(attacker, Attack::Flame, frame, facingOffset);
    EXPECT_TRUE(outcome.defeated) << outcome.story;
    EXPECT_TRUE(outcome.defeatedByTheAttack) << outcome.story;
    EXPECT_NE(log.Text().find("Attacking enemy defeated by the flame"), std::string::npos);
    EXPECT_LE(outcome.tries, FewTries) << outcome.story;
    EXPECT_GT(outcome.health, 0) << outcome.story;
}

INSTANTIATE_TEST_SUITE_P(AtPlayedFrameRates, FlameFights,
                         testing::Combine(testing::ValuesIn(Fights), testing::Values(0.0f, 0.5f)),
                         [](const testing::TestParamInfo<std::tuple<Fight, float>>& info)
                         {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) != 0.0f ? "TurnedAway" : "Facing");
                         });
}  // namespace
