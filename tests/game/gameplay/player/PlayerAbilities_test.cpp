#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/game/gameplay/GameplayFixture.h"
#include "engine/assets/animation/AnimatorComponent.h"
#include "engine/core/events/GameInputEvents.h"
#include "engine/world/Actor.h"
#include "engine/world/Scene.h"
#include "engine/world/physics/ControllerDesc.h"
#include "engine/world/physics/PhysicsInterface.h"
#include "game/gameplay/ai/AIBehaviourCore.h"
#include "game/gameplay/player/PhysXPlayerControllerComponent.h"
#include "game/gameplay/player/PlayerAbility.h"
#include "game/gameplay/player/PlayerAbilityComponent.h"
#include "game/gameplay/player/PlayerStateComponent.h"

namespace
{
using GameTest::GameplayFixture;
using Vec3 = GameplayFixture::Vec3;

constexpr std::uint32_t AttackSound = 5;
constexpr std::uint32_t BonkSound = 8;
constexpr std::uint32_t GlideSound = 11;
constexpr std::uint32_t GlideLoopSound = 12;

bool Has(const std::vector<std::uint32_t>& sounds, std::uint32_t id)
{
    return std::find(sounds.begin(), sounds.end(), id) != sounds.end();
}

// The player on a floor, settled, facing +z with the camera behind it.
class PlayerAbilities : public GameplayFixture
{
protected:
    void SetUp() override
    {
        AddFloor();
        SpawnPlayer({0.0f, 0.0f, 0.0f});
        // The state counts the charge's build-up with the animator it drives; this one has no model.
        player->AddComponent<Kiv::AnimatorComponent>();
        Frames(10);
        TakeSounds();
    }

    // An enemy capsule (radius 20, 140 tall) standing on the floor at (0, z).
    AIBehaviourCore* Enemy(float z)
    {
        auto* enemy = new Actor();
        enemy->isStatic = false;
        enemy->AddTag("enemy");
        enemy->transform.SetPosition({0.0f, 0.0f, z});
        scene->AddActor(enemy);
        scene->AddActorToTag("enemy", enemy);
        Kiv::ControllerDesc desc;
        desc.position = {0.0f, 90.0f, z};
        desc.radius = 20.0f;
        desc.height = 140.0f;
        desc.stepOffset = 20.0f;
        desc.slopeLimit = 0.4f;
        desc.owner = enemy;
        EXPECT_NE(physics->CreateController(desc), nullptr);
        return enemy->AddComponent<AIBehaviourCore>();
    }

    // Holds the charge key until the enemy is defeated or the player stunned (at most 40 frames); the
    // sounds played meanwhile.
    std::vector<std::uint32_t> ChargeUntilContact(const AIBehaviourCore& enemy)
    {
        Press(SDL_SCANCODE_LSHIFT);
        Frames(2);
        for (int frames = 2; frames < 40 && !enemy.IsDead() && state->current.status == PlayerStatus::None;
             ++frames)
        {
            Frame();
        }
        return TakeSounds();
    }

    void UnlockGlide()
    {
        for (PlayerAbility* a : ability->GetAbilities())
        {
            a->SetUnlocked(a->GetKind() == AbilityKind::Glide || a->IsUnlocked());
        }
    }

    // Jumps, and presses jump again while rising.
    void JumpThenJump()
    {
        Press(SDL_SCANCODE_SPACE);
        Frame();
        Release(SDL_SCANCODE_SPACE);
        Frames(15);
        Press(SDL_SCANCODE_SPACE);
        Frame();
    }
};

TEST_F(PlayerAbilities, AChargeDefeatsTheEnemyItMeetsAfterTheBuildUp)
{
    AIBehaviourCore* enemy = Enemy(450.0f);
    const std::vector<std::uint32_t> sounds = ChargeUntilContact(*enemy);
    EXPECT_TRUE(enemy->IsDead());
    EXPECT_GT(state->chargeTime, 0.1f);
    EXPECT_GT(player->transform.GetPosition().z, 100.0f) << "the dash carried the player";
    EXPECT_EQ(state->current.status, PlayerStatus::None);
    EXPECT_FALSE(Has(sounds, BonkSound));
}

TEST_F(PlayerAbilities, AChargeBonksOnAnEnemyAlreadyInReachAndTheStunPushesBackForAQuarter)
{
    AIBehaviourCore* enemy = Enemy(150.0f);
    const std::vector<std::uint32_t> sounds = ChargeUntilContact(*enemy);
    EXPECT_FALSE(enemy->IsDead());
    EXPECT_EQ(state->current.status, PlayerStatus::Stunned);
    EXPECT_FLOAT_EQ(state->current.statusTotal, 1.0f);
    EXPECT_TRUE(state->current.knockback);
    EXPECT_TRUE(Has(sounds, BonkSound));
    // The stun ends the charge, and the knock-back lasts for the first quarter of it only.
    Frame();
    EXPECT_FALSE(state->HasActiveAbility(AbilityKind::Charge));
    Frames(13);
    EXPECT_TRUE(state->current.knockback) << "within the first quarter";
    EXPECT_LT(controller->GetVelocity().z, -1000.0f) << "pushed back";
    Frames(4);
    EXPECT_FALSE(state->current.knockback) << "past the first quarter";
    EXPECT_EQ(state->current.status, PlayerStatus::Stunned);
}

TEST_F(PlayerAbilities, AChargeIntoAWallBonksThePlayer)
{
    AddWall(400.0f);
    Press(SDL_SCANCODE_LSHIFT);
    int frames = 0;
    while (frames < 60 && state->current.status == PlayerStatus::None)
    {
        Frame();
        ++frames;
    }
    EXPECT_EQ(state->current.status, PlayerStatus::Stunned);
    EXPECT_TRUE(Has(TakeSounds(), BonkSound));
    EXPECT_LT(player->transform.GetPosition().z, 400.0f);
    EXPECT_GT(player->transform.GetPosition().z, 400.0f - 20.0f - 100.0f) << "bonked only once close";
}

TEST_F(PlayerAbilities, TheGlideSinksAtTheFilesSpeedAndEndsEveryWayItCan)
{
    struct Case
    {
        const char* what;
        SDL_Scancode key;  // pressed while gliding; none: wait for the landing
        bool chargeFollows;
    } cases[] = {
        {"a new jump press", SDL_SCANCODE_SPACE, false},
        {"the cancel key", SDL_SCANCODE_LCTRL, false},
        {"the charge key", SDL_SCANCODE_LSHIFT, true},
        {"landing", SDL_SCANCODE_UNKNOWN, false},
    };
    UnlockGlide();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        JumpThenJump();
        ASSERT_TRUE(state->HasActiveAbility(AbilityKind::Glide));
        EXPECT_TRUE(Has(TakeSounds(), GlideSound));
        Frames(3);
        EXPECT_EQ(state->current.movementState, PlayerMovementState::Gliding);
        const float before = player->transform.GetPosition().y;
        Frames(6);
        EXPECT_FLOAT_EQ(controller->GetVelocity().y, -250.0f);
        EXPECT_NEAR(player->transform.GetPosition().y, before - 250.0f * 6.0f / 60.0f, 1.0f);
        if (c.key == SDL_SCANCODE_UNKNOWN)
        {
            int frames = 0;
            while (frames < 600 && state->HasActiveAbility(AbilityKind::Glide))
            {
                Frame();
                ++frames;
            }
            EXPECT_FALSE(state->current.airborne);
        }
        else
        {
            if (c.key == SDL_SCANCODE_SPACE)
            {
                Release(SDL_SCANCODE_SPACE);
                Frame();
                ASSERT_TRUE(state->HasActiveAbility(AbilityKind::Glide)) << "a release alone does not end it";
            }
            Press(c.key);
            Frame();
            EXPECT_EQ(state->HasActiveAbility(AbilityKind::Charge), c.chargeFollows);
            Release(c.key);
        }
        EXPECT_FALSE(state->HasActiveAbility(AbilityKind::Glide));
        Frame();
        EXPECT_NE(state->current.movementState, PlayerMovementState::Gliding);
        if (c.key != SDL_SCANCODE_UNKNOWN)
        {
            Frames(3);
            EXPECT_LT(controller->GetVelocity().y, -250.0f) << "gravity is back";
        }
        Release(SDL_SCANCODE_SPACE);
        Frames(240);
        ASSERT_FALSE(state->current.airborne);
        TakeSounds();
    }
}

// The glide as it is heard and seen: its activation sound and its loop start with it, the two ribbons
// show from the next frame for as long as it lasts; when it ends the loop is let go (it plays out its pass)
// and the ribbons go.
TEST_F(PlayerAbilities, TheGlidesSoundsAndRibbonsComeAndGoWithIt)
{
    LoadEffectPools();
    UnlockGlide();
    JumpThenJump();
    ASSERT_TRUE(state->HasActiveAbility(AbilityKind::Glide));
    std::vector<std::uint32_t> looping;
    EXPECT_TRUE(Has(TakeSounds(&looping), GlideSound));
    EXPECT_EQ(looping, std::vector<std::uint32_t>{GlideLoopSound});
    EXPECT_EQ(PlayingEffects("GlideRibbonVFX"), 0);
    Frame();
    EXPECT_EQ(PlayingEffects("GlideRibbonVFX"), 2);
    Frames(30);
    ASSERT_TRUE(state->HasActiveAbility(AbilityKind::Glide));
    EXPECT_EQ(PlayingEffects("GlideRibbonVFX"), 2);
    EXPECT_TRUE(LoopsLetGo().empty()) << "the loop goes on while gliding";

    Press(SDL_SCANCODE_LCTRL);
    Frame();
    ASSERT_FALSE(state->HasActiveAbility(AbilityKind::Glide));
    EXPECT_EQ(LoopsLetGo(), std::vector<std::uint32_t>{GlideLoopSound});
    Frame();
    EXPECT_EQ(PlayingEffects("GlideRibbonVFX"), 0);
    Release(SDL_SCANCODE_LCTRL);
}

// The flame as it is heard and seen: every press that starts an attack plays the attack sound and starts
// an effect. (Here the effects have no particle systems, so they end at once; how long the flame's effect
// burns is a matter of its definition, played with the renderer.)
TEST_F(PlayerAbilities, EveryFlameAttackPlaysItsSoundAndStartsItsEffect)
{
    LoadEffectPools();
    for (int attack = 0; attack < 2; ++attack)
    {
        SCOPED_TRACE(attack);
        Raise<GameInputEvent::ActionFlame>(1);
        Frame();
        Raise<GameInputEvent::ActionFlame>(2);
        ASSERT_TRUE(state->HasActiveAbility(AbilityKind::Flame));
        EXPECT_EQ(TakeSounds(), std::vector<std::uint32_t>{AttackSound});
        EXPECT_EQ(PlayingEffects("AttackParticlesVFX"), 1);
        Frames(70);
        ASSERT_FALSE(state->HasActiveAbility(AbilityKind::Flame));
        EXPECT_TRUE(TakeSounds().empty());
    }
}

TEST_F(PlayerAbilities, NoGlideWhileLocked)
{
    JumpThenJump();
    Frames(3);
    EXPECT_FALSE(state->HasActiveAbility(AbilityKind::Glide));
    EXPECT_FALSE(Has(TakeSounds(), GlideSound));
}

TEST_F(PlayerAbilities, AJumpPressJustOffALedgeIsTheCoyoteJumpNotAGlide)
{
    UnlockGlide();
    AddLedge(300.0f, -500.0f, 60.0f);
    player->transform.SetPosition({0.0f, 300.0f, 0.0f});
    controller->SetFootPosition({0.0f, 300.0f, 0.0f});
    Frames(10);
    ASSERT_FALSE(state->current.airborne);
    Press(SDL_SCANCODE_W);
    for (int frames = 0; frames < 120 && !state->current.airborne; ++frames)
    {
        Frame();
    }
    ASSERT_TRUE(state->current.airborne) << "walked off the edge";
    Press(SDL_SCANCODE_SPACE);
    Frame();
    EXPECT_FALSE(state->HasActiveAbility(AbilityKind::Glide));
    Frame();
    EXPECT_GT(controller->GetVelocity().y, 0.0f) << "the press was the coyote jump";
    // Still rising, a new press glides.
    Release(SDL_SCANCODE_SPACE);
    Frame();
    Press(SDL_SCANCODE_SPACE);
    Frame();
    EXPECT_TRUE(state->HasActiveAbility(AbilityKind::Glide));
}
}  // namespace
