#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/game/gameplay/GameplayFixture.h"
#include "engine/world/Actor.h"
#include "game/gameplay/player/PhysXPlayerControllerComponent.h"
#include "game/gameplay/player/PlayerMovementComponent.h"
#include "game/gameplay/player/PlayerStateComponent.h"

namespace
{
using GameTest::GameplayFixture;
using Vec3 = GameplayFixture::Vec3;

class PlayerJump : public GameplayFixture
{
protected:
    // The highest foot height over the frames, starting with the frame the key goes down.
    float PeakOfJump(int releaseAfterFrames, int frames = 120)
    {
        Press(SDL_SCANCODE_SPACE);
        float peak = player->transform.GetPosition().y;
        for (int frame = 0; frame < frames; ++frame)
        {
            if (frame == releaseAfterFrames)
            {
                Release(SDL_SCANCODE_SPACE);
            }
            Frame();
            peak = std::max(peak, player->transform.GetPosition().y);
            EXPECT_LE(controller->GetVelocity().y, 1.2f * controller->GetJumpTuning().jumpSpeed + 0.01f);
            EXPECT_GE(controller->GetVelocity().y, -PhysXPlayerControllerComponent::MaxFallSpeed);
        }
        Release(SDL_SCANCODE_SPACE);
        return peak;
    }
};

TEST_F(PlayerJump, StandsOnTheFloorWithoutDriftingOrSinking)
{
    AddFloor();
    SpawnPlayer({120.0f, 0.0f, -40.0f});
    Frames(600);
    const Vec3 foot = player->transform.GetPosition();
    EXPECT_NEAR(foot.x, 120.0f, 0.01f);
    EXPECT_NEAR(foot.z, -40.0f, 0.01f);
    EXPECT_NEAR(foot.y, 0.0f, 1.0f);
    EXPECT_TRUE(controller->IsGrounded());
    EXPECT_FLOAT_EQ(controller->GetVelocity().y, PhysXPlayerControllerComponent::GroundPressSpeed);
    EXPECT_EQ(state->GetCurrent().movementState, PlayerMovementState::Idle);
    EXPECT_FALSE(state->IsAirborne());
}

TEST_F(PlayerJump, GravityFollowsTheFirstMatchingRowOfTheArc)
{
    SpawnPlayer({0.0f, 0.0f, 0.0f});
    const Kiv::JumpTuning& tuning = controller->GetJumpTuning();
    const float up = tuning.risingGravity;
    const float down = tuning.fallingGravity;
    ASSERT_NEAR(up, -4000.0f, 0.01f);
    ASSERT_NEAR(down, -2777.78f, 0.01f);
    struct Case
    {
        float vy;
        PlayerMovementState state;
        float airTime;
        float gravity;
    };
    const Case cases[] = {
        {500.0f, PlayerMovementState::Jumping, 0.0f, up},            // rising in a jump
        {0.0f, PlayerMovementState::Jumping, 0.5f, 0.09f * up},      // apex hang beats the jump row
        {-30.0f, PlayerMovementState::Falling, 1.0f, 0.09f * up},    // the hang's lower bound is inside
        {-30.5f, PlayerMovementState::Jumping, 0.0f, down},          // below the hang in a jump
        {500.0f, PlayerMovementState::Running, 0.0f, 0.75f * down},  // take-off before the state knows
        {-300.0f, PlayerMovementState::Falling, 0.2f, down * (0.25f * 0.25f + 0.75f)},  // ramping in
        {-300.0f, PlayerMovementState::Idle, 0.39f, down * (0.975f * 0.975f * 0.25f + 0.75f)},
        {-300.0f, PlayerMovementState::Falling, 0.4f, down},  // ramp over
        {-1500.0f, PlayerMovementState::Gliding, 3.0f, down},
    };
    for (const Case& c : cases)
    {
        controller->airTime = c.airTime;
        EXPECT_NEAR(controller->ChooseGravity(c.vy, c.state), c.gravity, 0.01f)
            << "vy " << c.vy << " state " << static_cast<int>(c.state) << " air " << c.airTime;
    }
}

TEST_F(PlayerJump, AHeldJumpPeaksNearTheJumpHeightAndAnEarlyReleaseIsCut)
{
    AddFloor();
    SpawnPlayer({0.0f, 0.0f, 0.0f});
    Frames(5);
    // Held through the hold window: the take-off and the next update fall under the ramp row (the state
    // learns of the jump a frame late), so the arc overshoots the tuned 500 a little.
    EXPECT_NEAR(PeakOfJump(200), 515.0f, 8.0f);
    Frames(120);
    ASSERT_TRUE(controller->IsGrounded());
    // Released after 0.1 s: the rise ends at 0.45 of the jump height.
    EXPECT_NEAR(PeakOfJump(6), 225.0f, 8.0f);
    Frames(120);
    // Released after 0.3 s: the hold window (0.22 s) has closed, the jump runs its course.
    EXPECT_NEAR(PeakOfJump(18), 515.0f, 8.0f);
}

TEST_F(PlayerJump, HoldingJumpThroughALandingDoesNotJumpAgain)
{
    AddFloor();
    SpawnPlayer({0.0f, 0.0f, 0.0f});
    Frames(5);
    const float jumpSpeed = controller->GetJumpTuning().jumpSpeed;
    int takeOffs = 0;
    int landings = 0;
    bool wasGrounded = true;
    bool wasFast = false;
    const auto count = [&](int frames)
    {
        for (int i = 0; i < frames; ++i)
        {
            Frame();
            // A take-off leaves the update with nearly the jump speed (one update of gravity off it).
            const bool fast = controller->GetVelocity().y > 0.95f * jumpSpeed;
            takeOffs += fast && !wasFast ? 1 : 0;
            wasFast = fast;
            landings += !wasGrounded && controller->IsGrounded() ? 1 : 0;
            wasGrounded = controller->IsGrounded();
        }
    };
    Press(SDL_SCANCODE_SPACE);
    count(180);
    EXPECT_EQ(takeOffs, 1);
    EXPECT_EQ(landings, 1);
    EXPECT_EQ(TakeSounds(), (std::vector<std::uint32_t>{PlayerMovementComponent::JumpSound}));
    // Released on the ground, pressed again: the next jump.
    Release(SDL_SCANCODE_SPACE);
    count(2);
    Press(SDL_SCANCODE_SPACE);
    count(2);
    EXPECT_EQ(takeOffs, 2);
    Release(SDL_SCANCODE_SPACE);
}

TEST_F(PlayerJump, ACoyoteJumpWorksFor0_35SecondsAfterWalkingOffALedge)
{
    AddFloor();
    AddLedge(600.0f, -2000.0f, 40.0f);
    SpawnPlayer({0.0f, 600.0f, -200.0f});
    const float jumpSpeed = controller->GetJumpTuning().jumpSpeed;
    struct Case
    {
        int airborneFrames;  // updates the movement sees in the air before the press
        bool jumps;
    };
    const Case cases[] = {{1, true}, {10, true}, {18, true}, {24, false}, {30, false}};
    for (const Case& c : cases)
    {
        // Back on the ledge, standing.
        player->transform = CommonUtilities::Matrix4x4<float>::CreateTranslation({0.0f, 600.0f, -200.0f});
        controller->SetFootPosition({0.0f, 600.0f, -200.0f});
        controller->SetVelocity({});
        Frames(10);
        ASSERT_TRUE(controller->IsGrounded()) << c.airborneFrames;
        Press(SDL_SCANCODE_W);
        int frames = 0;
        while (controller->IsGrounded() && frames++ < 120)
        {
            Frame();
        }
        ASSERT_FALSE(controller->IsGrounded()) << "walked off the ledge";
        EXPECT_GT(player->transform.GetPosition().z, 40.0f);
        Frames(c.airborneFrames - 1);
        Press(SDL_SCANCODE_SPACE);
        Frame();
        EXPECT_EQ(controller->GetVelocity().y > 0.9f * jumpSpeed, c.jumps) << c.airborneFrames;
        Release(SDL_SCANCODE_SPACE);
        Release(SDL_SCANCODE_W);
        Frames(150);
        ASSERT_TRUE(controller->IsGrounded());
        EXPECT_LT(player->transform.GetPosition().y, 1.0f) << "down on the floor";
    }
}
}  // namespace
