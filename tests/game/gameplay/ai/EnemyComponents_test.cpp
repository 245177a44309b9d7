#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/core/Timer.h"
#include "engine/world/Actor.h"
#include "engine/world/components/PhysXCharacterControllerComponent.h"
#include "game/gameplay/ai/AIAction.h"
#include "game/gameplay/ai/AIBehaviourCore.h"
#include "game/gameplay/ai/AIEnemyFrame.h"
#include "game/gameplay/ai/AIMovement.h"
#include "game/gameplay/player/PlayerStateComponent.h"
#include "game/progress/CollectibleManager.h"
#include "tests/game/gameplay/ai/EnemyWorld.h"
#include "tests/support/LogCapture.h"

namespace
{
using Kind = AIRequestKind;
using State = AIRequestState;
using Vec3 = EnemyWorld::Vec3;

class EnemyComponents : public EnemyWorld
{
protected:
    void SetUp() override
    {
        EnemyWorld::SetUp();
        AddFloor(-2000, 2000, -2000, 2000);
    }
};

struct Phase
{
    State state;
    bool usedFrame;
};

// One action update per step of 0.03 s: the states it leaves behind and whether it used the frame.
std::vector<Phase> RunPhases(AIAction& action, AIRequest& request, int steps)
{
    std::vector<Phase> phases;
    for (int i = 0; i < steps; ++i)
    {
        const bool used = action.Update(0.03f, request);
        phases.push_back({request.state, used});
    }
    return phases;
}

// An attack: the start frame, 1.0 s of turning, one striking frame and 0.2 s of recovering; the movement
// runs again from the recovering frames on. A strike hits a player within range once; one out of range is
// missed but the attack still finishes.
TEST_F(EnemyComponents, AttackRunsItsPhasesAndStrikesAPlayerInRange)
{
    for (const float playerDistance : {150.0f, 900.0f})
    {
        SCOPED_TRACE(playerDistance);
        TearDown();
        SetUp();
        Actor& player = AddPlayer({0, 0, playerDistance});
        Actor& enemy = AddEnemy({"enemy", "attackingenemy"}, {0, 0, 0});
        auto& action = *enemy.GetComponent<AIAction>();
        action.attackTimer = 9.0f;
        action.surpriseAccumulator = 9.0f;
        const int health = player.GetComponent<PlayerStateComponent>()->current.health;
        AIRequest request{Kind::Attack, State::Started, player.transform.GetPosition(), &player, 0.0f};
        const std::vector<Phase> phases = RunPhases(action, request, 1 + 34 + 1 + 7);
        EXPECT_EQ(phases[0].state, State::Turning);
        EXPECT_EQ(action.surpriseAccumulator, 0.0f);
        for (int i = 1; i <= 33; ++i)
        {
            EXPECT_EQ(phases[i].state, State::Turning) << i;
            EXPECT_TRUE(phases[i].usedFrame);
        }
        EXPECT_EQ(phases[34].state, State::Striking);
        EXPECT_EQ(phases[35].state, State::Recovering);
        EXPECT_TRUE(phases[35].usedFrame);
        for (int i = 36; i <= 41; ++i)
        {
            EXPECT_EQ(phases[i].state, State::Recovering) << i;
            EXPECT_FALSE(phases[i].usedFrame);
        }
        EXPECT_EQ(phases[42].state, State::Finished);
        EXPECT_NEAR(action.attackTimer, 42 * 0.03f, 1e-4f);
        const int lost = health - player.GetComponent<PlayerStateComponent>()->current.health;
        EXPECT_EQ(lost, playerDistance < 175.0f ? 1 : 0);
    }
}

// A surprise plays for 1.0 s and never takes the frame; a face request always does and turns the enemy.
TEST_F(EnemyComponents, SurpriseLastsASecondAndFacingTakesTheFrame)
{
    Actor& enemy = AddEnemy({"enemy", "attackingenemy"}, {0, 0, 0});
    auto& action = *enemy.GetComponent<AIAction>();
    AIRequest surprise{Kind::Surprise, State::Started, {}, nullptr, AIRequest::NoGiveUp};
    const std::vector<Phase> phases = RunPhases(action, surprise, 1 + 34);
    EXPECT_EQ(phases[0].state, State::Playing);
    EXPECT_EQ(phases[33].state, State::Playing);
    EXPECT_EQ(phases[34].state, State::Finished);
    for (const Phase& phase : phases)
    {
        EXPECT_FALSE(phase.usedFrame);
    }
    AIRequest face{Kind::Face, State::Started, {-500, 300, 0}, nullptr, AIRequest::NoGiveUp};
    EXPECT_TRUE(action.Update(0.03f, face));
    EXPECT_NEAR(enemy.transform.GetForward().x, -1.0f, 1e-3f);
    EXPECT_NEAR(enemy.transform.GetForward().y, 0.0f, 1e-6f);
}

// A kill throws the enemy back once (a second kill changes nothing); the death completes after 2.5 s of
// play, when the enemy is deactivated, stops colliding with other capsules and releases its three
// collectibles through the collectible manager, once.
int releases = 0;
void CountingRelease(Actor& enemy)
{
    ++releases;
    Kiv::CollectibleManager::ReleaseRegisteredEnemyCollectibles(enemy);
}

TEST_F(EnemyComponents, DeathCompletesAfterTwoAndAHalfSecondsAndReleasesTheDropsOnce)
{
    Actor& enemy = AddEnemy({"enemy", "attackingenemy"}, {0, 0, 0});
    Kiv::ServiceRegistry::Register(std::make_unique<Kiv::CollectibleManager>());
    auto* manager = Kiv::ServiceRegistry::Get<Kiv::CollectibleManager>();
    manager->CreateEnemyCollectibles();
    ASSERT_EQ(manager->enemyDrops[&enemy].size(), 3u);
    releases = 0;
    Kiv::SetEnemyDropRelease(&CountingRelease);
    RunFrames(10);

    AIBehaviourCore& brain = Brain(enemy);
    brain.Kill(true, 1.0f, 0.0f, 0.0f);
    const Vec3 knockback = enemy.GetComponent<AIMovement>()->knockback;
    EXPECT_EQ(knockback, Vec3(2500.0f, 1500.0f, 0.0f));
    brain.Kill(true, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ(enemy.GetComponent<AIMovement>()->knockback, knockback);

    RunFrames(1);
    EXPECT_EQ(brain.request.kind, Kind::Die);
    // The knock-back decays by 10000 per second: 167 per frame.
    EXPECT_NEAR(enemy.GetComponent<AIMovement>()->knockback.x, 2500.0f - 10000.0f / 60.0f, 0.1f);
    EXPECT_GT(enemy.transform.GetPosition().x, 20.0f);
    RunFrames(146);
    EXPECT_TRUE(enemy.IsActive());
    EXPECT_EQ(releases, 0);
    RunFrames(6);  // 153 frames: 2.55 s
    EXPECT_FALSE(enemy.IsActive());
    EXPECT_FALSE(enemy.GetComponent<PhysXCharacterControllerComponent>()->GetCollideWithControllers());
    EXPECT_EQ(releases, 1);
    for (Actor* drop : manager->enemyDrops[&enemy])
    {
        EXPECT_TRUE(drop->IsActive());
        EXPECT_LT((drop->transform.GetPosition() - enemy.transform.GetPosition()).Length(), 150.0f);
    }
    const float timer = brain.deathTimer;
    RunFrames(60);
    EXPECT_EQ(releases, 1);
    EXPECT_EQ(brain.deathTimer, timer);
    Kiv::SetEnemyDropRelease(nullptr);
}

// The log says once, in the words of the level that placed the enemy (its kind's tag), which enemy fell
// and to what; a second kill of the same enemy says nothing more.
TEST_F(EnemyComponents, ADefeatIsLoggedOnceByTheEnemysKindAndItsCause)
{
    struct Case
    {
        const char* kind;
        DefeatCause cause;
        const char* line;
    };
    const Case cases[] = {
        {"attackingenemy", DefeatCause::Charge, "Attacking enemy defeated by the charge"},
        {"attackingenemy", DefeatCause::Flame, "Attacking enemy defeated by the flame"},
        {"staticenemy", DefeatCause::Flame, "Static enemy defeated by the flame"},
        {"fleeingenemy", DefeatCause::KillVolume, "Fleeing enemy defeated in a kill volume"},
        {"fleeingenemy", DefeatCause::Unnamed, "Fleeing enemy defeated"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        TearDown();
        SetUp();
        Actor& enemy = AddEnemy({"enemy", c.kind, "nopatrol"}, {0, 0, 0});
        const KivTest::LogCapture log;
        Brain(enemy).Kill(false, 0.0f, 0.0f, 0.0f, c.cause);
        Brain(enemy).Kill(false, 0.0f, 0.0f, 0.0f, DefeatCause::Charge);
        std::vector<std::string> lines;
        std::istringstream stream(log.Text());
        for (std::string line; std::getline(stream, line);)
        {
            if (line.find("defeated") != std::string::npos)
            {
                lines.push_back(line);
            }
        }
        ASSERT_EQ(lines.size(), 1u) << log.Text();
        EXPECT_TRUE(lines[0].ends_with(std::string("] ") + c.line)) << lines[0];
    }
}

// Straight steering gives up at once beyond the give-up distance; the knock-back of a straight-up kill
// lifts the enemy without moving it sideways.
TEST_F(EnemyComponents, MovementGivesUpBeyondItsDistanceAndAKillWithoutDirectionLifts)
{
    Actor& enemy = AddEnemy({"enemy", "attackingenemy"}, {0, 0, 0});
    auto& movement = *enemy.GetComponent<AIMovement>();
    AIRequest far{Kind::Move, State::Started, {0, 0, 1600}, nullptr, 1500.0f};
    movement.Update(Frame, far);
    EXPECT_EQ(far.state, State::Finished);
    AIRequest near{Kind::Move, State::Started, {0, 0, 1400}, nullptr, 1500.0f};
    movement.Update(Frame, near);
    EXPECT_EQ(near.state, State::Started);
    EXPECT_NEAR(enemy.GetComponent<PhysXCharacterControllerComponent>()->GetVelocity().z, 500.0f, 1.0f);

    Brain(enemy).Kill(true, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(movement.knockback, Vec3(0.0f, 1500.0f, 0.0f));
}

// The ground check along the line to a goal finds the floor all the way to a goal standing on it (the last
// ray starts at the goal's feet, on the floor's top face), also to a player left standing by its controller;
// it misses where the line runs off the floor's edge.
TEST_F(EnemyComponents, TheGroundLineReachesAGoalStandingOnTheFloorAndMissesAnEdge)
{
    Actor& enemy = AddEnemy({"enemy", "attackingenemy"}, {0, 0, 0});
    Actor& player = AddPlayer({600, 0, 900});
    RunFrames(10);  // the capsules settle where their controllers leave them
    const auto& movement = *enemy.GetComponent<AIMovement>();
    const AIRequest onTheFloor{Kind::Move, State::Started, {-300, 0, 1200}, nullptr, 1500.0f};
    EXPECT_TRUE(movement.HasGroundAlongLine(onTheFloor));
    const AIRequest toThePlayer{Kind::Move, State::Started, player.transform.GetPosition(), &player, 1500.0f};
    EXPECT_TRUE(movement.HasGroundAlongLine(toThePlayer)) << "feet at " << player.transform.GetPosition().y;
    // The floor ends at z 2000: the last rays fall past its edge.
    const AIRequest pastTheEdge{Kind::Move, State::Started, {0, 0, 2400}, nullptr, 3000.0f};
    EXPECT_FALSE(movement.HasGroundAlongLine(pastTheEdge));
}

// The signed angle (radians) from the enemy's flat facing to the flat direction toward the point; positive
// when the point lies to its right.
float AngleLeft(const Actor& enemy, const Vec3& point)
{
    const Vec3 d = point - enemy.transform.GetPosition();
    const Vec3 f = enemy.transform.GetForward();
    const Vec3 r = enemy.transform.GetRight();
    return std::atan2(r.x * d.x + r.z * d.z, f.x * d.x + f.z * d.z);
}

struct TurnCase
{
    int framesPerSecond;
    float targetAngle;  // radians from the enemy's facing, positive to its right
};

// Turning steps at the frame rates the game is played at, toward a point off to one side: each step closes
// at most the turn rate times the frame time and never passes the point's direction, so the facing comes
// nearer every step, never swings to the other side, and settles on the point, or within the turning's dead
// zone of it (0.05 for walking, 0.1 for facing, as the sine of the angle). At 8 fps the turn rate allows 1.25
// rad a step: without the limit a point 1 rad off is passed by a quarter radian, and the next step swings
// back past it; at 60 fps the same happens within a tenth of a radian of it. Both the walking steering and
// the facing of an attack turn this way.
TEST_F(EnemyComponents, TurningSettlesOnThePointWithoutSwingingPastItAtEveryFrameRate)
{
    // The rows' angles leave a remainder larger than the dead zones after whole steps, which a step
    // without the limit overshoots.
    const TurnCase cases[] = {{8, 1.0f},   {8, -2.0f}, {8, 3.0f},   {15, 0.9f},
                              {15, -1.2f}, {30, 0.9f}, {30, -2.5f}, {60, -0.9f}};
    // The facing's rows are rotated in single precision; a few ulps of a radian per step.
    constexpr float Settled = 1e-3f;
    constexpr float Distance = 1000.0f;
    Actor& enemy = AddEnemy({"enemy", "attackingenemy"}, {0, 0, 0});
    auto& movement = *enemy.GetComponent<AIMovement>();
    for (const bool walking : {true, false})
    {
        const float deadZone = std::asin(walking ? 0.05f : 0.1f);
        for (const TurnCase& row : cases)
        {
            SCOPED_TRACE(::testing::Message() << (walking ? "steering " : "facing ") << row.framesPerSecond
                                              << " fps, " << row.targetAngle << " rad");
            enemy.transform = CommonUtilities::Matrix4x4<float>::CreateTranslation({0, 0, 0});
            const Vec3 target{Distance * std::sin(row.targetAngle), 0.0f,
                              Distance * std::cos(row.targetAngle)};
            const float frame = 1.0f / static_cast<float>(row.framesPerSecond);
            const int stepsNeeded = static_cast<int>(std::ceil(std::fabs(row.targetAngle) / (10.0f * frame)));
            float before = AngleLeft(enemy, target);
            ASSERT_NEAR(before, row.targetAngle, 1e-5f);
            for (int step = 0; step < stepsNeeded + 3; ++step)
            {
                Kiv::Engine::GetTimer()->Advance(frame);
                if (walking)
                {
                    movement.SteerTowards(target, true);
                }
                else
                {
                    movement.FaceTowards(target);
                }
                const float after = AngleLeft(enemy, target);
                EXPECT_LE(std::fabs(after), std::fabs(before) + Settled) << "step " << step;
                EXPECT_GE(after * row.targetAngle, -Settled) << "swung past the point at step " << step;
                if (std::fabs(std::sin(before)) > std::sin(deadZone))
                {
                    EXPECT_GE(std::fabs(before) - std::fabs(after),
                              std::min(std::fabs(before), 10.0f * frame) - Settled)
                        << "a step turned less than the turn rate allows at step " << step;
                }
                before = after;
            }
            EXPECT_LT(std::fabs(before), deadZone + Settled);
        }
    }
}

// The yaw turns forward toward right at the engine timer's rate and keeps the rows unit and upright.
TEST(RotateEuler, AYawTurnsForwardTowardRight)
{
    CommonUtilities::Matrix4x4<float> m;
    m.SetPosition({1, 2, 3});
    m.RotateEuler(0.0f, 0.5f, 0.0f);
    EXPECT_NEAR(m.GetForward().x, std::sin(0.5f), 1e-6f);
    EXPECT_NEAR(m.GetForward().z, std::cos(0.5f), 1e-6f);
    EXPECT_NEAR(m.GetRight().x, std::cos(0.5f), 1e-6f);
    EXPECT_NEAR(m.GetRight().z, -std::sin(0.5f), 1e-6f);
    EXPECT_EQ(m.GetUp(), CommonUtilities::Vector3<float>(0, 1, 0));
    EXPECT_EQ(m.GetPosition(), CommonUtilities::Vector3<float>(1, 2, 3));
    // Roll then pitch then yaw about the transform's own axes: a pitch of a quarter turn points forward down.
    CommonUtilities::Matrix4x4<float> p;
    p.RotateEuler(1.5707964f, 0.0f, 0.0f);
    EXPECT_NEAR(p.GetForward().y, -1.0f, 1e-6f);
    EXPECT_NEAR(p.GetUp().z, 1.0f, 1e-6f);
    CommonUtilities::Matrix4x4<float> r;
    r.RotateEuler(0.0f, 0.0f, 1.5707964f);
    EXPECT_NEAR(r.GetRight().y, 1.0f, 1e-6f);
}
}  // namespace
