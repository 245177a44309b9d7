/*
 * Runs the player's charge for a few frames in a real physics world and checks what it hits, what
 * stops it and what it does to the player. The time the key has been held decides how a meeting
 * with an enemy ends: past the build-up the enemy is defeated, within it the player is stunned and
 * pushed back. Results are read from the enemies, the chest, the player's state and the camera
 * assist. The tests with a case table call SetUp and TearDown themselves, so each case charges in
 * a world of its own.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "AbilityWorld.h"
#include "engine/world/Actor.h"
#include "game/gameplay/ai/AIBehaviourCore.h"
#include "game/gameplay/camera/CameraAssistComponent.h"
#include "game/gameplay/objects/ChestComponent.h"
#include "game/gameplay/player/PlayerAbilityComponent.h"
#include "game/gameplay/player/PlayerInputState.h"
#include "game/gameplay/player/PlayerStateComponent.h"
#include "tests/support/EstimateBounds.h"

namespace
{
using namespace AbilityTest;
using ChargeWorld = AbilityWorld;

TEST_F(ChargeWorld, BuiltUpChargeDefeatsEveryEnemyInTheSweepAndBreaksTheChestEarlierItBonks)
{
    struct Case
    {
        const char* what;
        // The last two rows close in on the end of the build-up from both sides: it lies between
        // 0.05 and 0.11 seconds.
        float chargeSeconds;
        bool defeats;
    } cases[] = {
        {"built up", 0.2f, true},
        {"just past the build-up", 0.11f, true},
        {"within the build-up", 0.05f, false},
    };
    for (const Case& c : cases)
    {
        SetUp();
        // The sweep starts inside the floor and inside the nearest enemy; the farthest is out of reach.
        std::vector<AIBehaviourCore*> reached = {Enemy(0, 100), Enemy(30, 170), Enemy(-20, 230)};
        AIBehaviourCore* beyond = Enemy(0, 320);
        // At 80 wide the chest spans x from -130 to -50, so it stands wholly to the left of the
        // player's path and only the width of the sweep can reach it.
        ChestComponent* chest = Chest(-90, 150);
        Charge(c.chargeSeconds);
        // Without a running charge, the checks that something survived would pass for nothing. A
        // bonk does not take the charge off the active list within these two frames.
        ASSERT_EQ(abilities->GetActive().size(), 1u) << c.what;
        for (std::size_t i = 0; i < reached.size(); ++i)
        {
            EXPECT_EQ(reached[i]->IsDead(), c.defeats) << c.what << ", enemy " << i;
        }
        EXPECT_FALSE(beyond->IsDead()) << c.what;
        EXPECT_EQ(chest->broken, c.defeats) << c.what;
        if (c.defeats)
        {
            EXPECT_EQ(state->current.status, PlayerStatus::None) << c.what;
            EXPECT_EQ(assist->myTrauma, 1.0f) << c.what << ": the camera shakes";
        }
        else
        {
            EXPECT_EQ(state->current.status, PlayerStatus::Stunned) << c.what;
            EXPECT_EQ(state->current.statusTotal, 1.0f) << c.what;
            EXPECT_TRUE(state->current.knockback) << c.what;
            EXPECT_NEAR(state->current.knockbackDirection.z, -1.0f,
                        EstimateBounds::kNormalised + 2.0f * EstimateBounds::kRounding)
                << c.what << ": pushed back";
            EXPECT_EQ(assist->myTrauma, 0.0f) << c.what;
        }
        TearDown();
    }
    // The framework calls TearDown once more after the body, so a world has to stand again.
    SetUp();
}

TEST_F(ChargeWorld, ADefeatedOrInactiveEnemyNeitherBonksNorCountsAndOtherActorsAreIgnored)
{
    AIBehaviourCore* dead = Enemy(0, 120);
    dead->Kill(false, 0, 0, 0);
    AIBehaviourCore* inactive = Enemy(40, 160);
    inactive->GetOwner()->SetActive(false);
    AddBox(PhysXActorType::Kinematic, {-60, 40, 150}, {30, 30, 30}, PhysicsTest::MakeActor(5));
    // Within the build-up a live enemy in reach would stun the player, so a status of None shows
    // that all three bodies were passed over.
    Charge(0.05f);
    EXPECT_EQ(state->current.status, PlayerStatus::None);
    EXPECT_FALSE(inactive->IsDead());
}

TEST_F(ChargeWorld, OnlyAStaticWallMetHeadOnBonks)
{
    // The wall's face passes through the point the forward-right ray reaches halfway; its normal makes the
    // given angle with the player's backward direction.
    struct Case
    {
        const char* what;
        float degrees;
        bool isStatic;
        bool bonks;
    } cases[] = {
        {"head-on", 0.0f, true, true},
        {"normal against forward -0.9", 25.84f, true, true},
        {"normal against forward -0.7, glancing", 45.57f, true, false},
        {"head-on but a moving body", 0.0f, false, false},
    };
    for (const Case& c : cases)
    {
        SetUp();
        const float a = c.degrees * 0.017453292f;
        const Vec3 away{std::sin(a), 0.0f, std::cos(a)};
        const Vec3 face{35.0f, 100.0f, 35.0f};
        // The box is 20 deep to each side of its centre, so this puts its near face on the chosen
        // point. At 25.84 degrees away is about (0.436, 0, 0.9) and the centre (43.7, 100, 53).
        const Vec3 centre = face + away * 20.0f;
        Actor* wall = PhysicsTest::MakeActor(5);
        wall->isStatic = c.isStatic;
        if (c.isStatic)
        {
            AddStaticBox(Yawed(c.degrees, centre), {400, 300, 20}, wall);
        }
        else
        {
            // Same size and pose as the static wall, so the first and last rows differ only in the
            // actor's flag and the body's type.
            Kiv::RigidActorDesc desc;
            desc.actorType = PhysXActorType::Kinematic;
            desc.geometryType = PhysXGeometryType::Box;
            desc.boxHalfExtents = {400, 300, 20};
            desc.pose = Yawed(c.degrees, centre);
            desc.owner = wall;
            Physics().CreateRigidActor(desc);
        }
        // Well past the build-up: unlike an enemy, a wall still stuns a fully built-up charge.
        Charge(0.5f);
        EXPECT_EQ(state->current.status == PlayerStatus::Stunned, c.bonks) << c.what;
        TearDown();
    }
    SetUp();
}

TEST_F(ChargeWorld, ReleasingTheKeyEndsTheChargeAfterThatFramesHits)
{
    Charge(0.3f);
    ASSERT_TRUE(state->HasActiveAbility(AbilityKind::Charge));
    // Added only once the charge runs, so the update that sees the key released is the first that
    // can hit it.
    AIBehaviourCore* enemy = Enemy(0, 150);
    input->chargeHeld = false;
    abilities->Update(Frame);
    EXPECT_TRUE(enemy->IsDead()) << "the last frame still hits";
    EXPECT_FALSE(state->HasActiveAbility(AbilityKind::Charge));
    EXPECT_TRUE(abilities->GetActive().empty());
    // A status keeps the charge from starting.
    state->SetStatus(PlayerStatus::Damaged, 1.0f);
    ChargeFrame(0.0f);
    EXPECT_TRUE(abilities->GetActive().empty());
}
}  // namespace
