#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "tests/game/gameplay/GameplayFixture.h"
#include "engine/world/Actor.h"
#include "game/gameplay/player/PhysXPlayerControllerComponent.h"
#include "game/gameplay/player/PlayerMovementComponent.h"
#include "game/gameplay/player/PlayerStateComponent.h"
#include "tests/support/EstimateBounds.h"

namespace
{
using GameTest::GameplayFixture;
using Vec3 = GameplayFixture::Vec3;

Vec3 Flat(const Vec3& v)
{
    return Vec3{v.x, 0.0f, v.z}.GetNormalized();
}

// The angle between two horizontal directions, well conditioned everywhere (an arc cosine of their dot
// product is not, near 0 and a half turn).
float AngleBetween(const Vec3& a, const Vec3& b)
{
    return std::atan2(std::fabs(a.x * b.z - a.z * b.x), a.Dot(b));
}

// The player turns by a share of the angle it measures as the arc cosine of the dot product of two
// normalised directions: that dot product is within each one's error (the refined estimate's) and its
// roundings of the cosine, and the arc cosine carries an error d of its argument at most pi / sqrt(2)
// times sqrt(d) away (the worst, at 0 and a half turn).
float TurnAngleError()
{
    const float d = 2.0f * EstimateBounds::kNormalised + 8.0f * EstimateBounds::kRounding;
    return std::numbers::pi_v<float> / std::sqrt(2.0f) * std::sqrt(d);
}

class PlayerRun : public GameplayFixture
{
protected:
    void SetUp() override
    {
        AddFloor();
        SpawnPlayer({0.0f, 0.0f, 0.0f});
        Frames(10);
    }
};

TEST_F(PlayerRun, RunsAtRunSpeedAlongTheCamerasAxesAndTurnsTowardTheRun)
{
    struct Case
    {
        SDL_Scancode key;
        float forward;  // share of the camera's horizontal forward axis
        float right;    // share of its horizontal right axis
    };
    const Case cases[] = {
        {SDL_SCANCODE_W, 1.0f, 0.0f},
        {SDL_SCANCODE_S, -1.0f, 0.0f},
        {SDL_SCANCODE_A, 0.0f, -1.0f},  // the move axis's positive x runs toward the camera's left
        {SDL_SCANCODE_D, 0.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        const Vec3 forward = Flat(camera->transform.GetForward());
        const Vec3 right = Flat(camera->transform.GetRight());
        const Vec3 expected = forward * c.forward + right * c.right;
        const Vec3 facingBefore = Flat(player->transform.GetForward());
        const float angleBefore = AngleBetween(facingBefore, expected);

        Press(c.key);
        Frame();
        // No acceleration: the full speed in the frame of the press.
        const Vec3 velocity = controller->GetVelocity();
        EXPECT_NEAR(velocity.x, 450.0f * expected.x, 1.0f) << c.key;
        EXPECT_NEAR(velocity.z, 450.0f * expected.z, 1.0f) << c.key;
        EXPECT_FLOAT_EQ(state->moveAmount, 1.0f);
        // Each update closes the turn by the turn rate times the frame time, a share of the angle the
        // player measures (the rotation and these measurements round a few times on angles up to pi).
        const Vec3 facingAfter = Flat(player->transform.GetForward());
        const float angleAfter = AngleBetween(facingAfter, expected);
        const float measured = 8.0f * std::numbers::pi_v<float> * EstimateBounds::kRounding;
        EXPECT_NEAR(angleAfter, angleBefore * (1.0f - 10.0f / 60.0f),
                    10.0f / 60.0f * TurnAngleError() + measured)
            << c.key;

        Frames(30);
        const Vec3 heading = Flat(player->transform.GetForward());
        EXPECT_GT(heading.Dot(expected), 0.99f) << "turned toward the run " << c.key;

        // Letting go stops at once.
        Release(c.key);
        Frame();
        EXPECT_FLOAT_EQ(controller->GetVelocity().x, 0.0f);
        EXPECT_FLOAT_EQ(controller->GetVelocity().z, 0.0f);
        EXPECT_FLOAT_EQ(state->moveAmount, 0.0f);
        Frames(5);
    }
}

TEST_F(PlayerRun, TheMovementStateFollowsARunJumpFallAndLandingOneFrameLate)
{
    std::vector<PlayerMovementState> states;
    std::vector<bool> grounded;
    std::vector<float> verticalSpeeds;
    const auto record = [&](int frames)
    {
        for (int i = 0; i < frames; ++i)
        {
            Frame();
            states.push_back(state->GetCurrent().movementState);
            grounded.push_back(controller->IsGrounded());
            verticalSpeeds.push_back(controller->GetVelocity().y);
        }
    };
    record(2);
    Press(SDL_SCANCODE_W);
    record(20);
    Press(SDL_SCANCODE_SPACE);
    record(120);
    Release(SDL_SCANCODE_SPACE);
    Release(SDL_SCANCODE_W);
    record(30);

    // The state of a frame is derived from what the controller reported in the frame before.
    for (std::size_t i = 3; i < states.size(); ++i)
    {
        PlayerMovementState expected = PlayerMovementState::Idle;
        if (!grounded[i - 2])
        {
            // Airborne is reported by the movement from the controller's grounded flag of the frame
            // before; the state reads it in the next frame, with the vertical speed then.
            expected =
                verticalSpeeds[i - 1] > 0.0f ? PlayerMovementState::Jumping : PlayerMovementState::Falling;
        }
        else if (i >= 3 && i < 2 + 20 + 120 + 1)
        {
            expected = PlayerMovementState::Running;
        }
        EXPECT_EQ(states[i], expected) << "frame " << i;
    }
    // The whole sequence, without repeats.
    std::vector<PlayerMovementState> sequence;
    for (const PlayerMovementState s : states)
    {
        if (sequence.empty() || sequence.back() != s)
        {
            sequence.push_back(s);
        }
    }
    EXPECT_EQ(sequence,
              (std::vector<PlayerMovementState>{PlayerMovementState::Idle, PlayerMovementState::Running,
                                                PlayerMovementState::Jumping, PlayerMovementState::Falling,
                                                PlayerMovementState::Running, PlayerMovementState::Idle}));
}
}  // namespace
