// The player's capsule outside the jump arc: no-clip (the capsule holds still while the actor flies), the
// pending teleport a cinematic asks for, and the ceiling that cuts a rise.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "tests/game/gameplay/GameplayFixture.h"
#include "engine/core/events/GameInputEvents.h"
#include "engine/world/Actor.h"
#include "engine/world/physics/PhysicsInterface.h"
#include "engine/world/physics/RigidActorDesc.h"
#include "game/gameplay/player/PhysXPlayerControllerComponent.h"
#include "game/gameplay/player/PlayerMovementComponent.h"

// Named, so that its helpers stay apart from other files' when test sources share a unity batch.
namespace PlayerControllerTest
{
using GameTest::GameplayFixture;
using Vec3 = GameplayFixture::Vec3;

constexpr std::uint8_t Pressed = 1;

class PlayerController : public GameplayFixture
{
};

// No-clip: the movement flies the actor at the charge speed along the camera's axes (twice as fast with the
// charge held, up with jump, down with descend) while the capsule keeps its place, without gravity and
// without taking a pending teleport; turning it off puts the capsule at the actor with zero velocity, and
// the teleport waiting meanwhile is taken by the next update.
TEST_F(PlayerController, NoClipHoldsTheCapsuleWhileTheActorFlies)
{
    AddFloor();
    SpawnPlayer({0.0f, 0.0f, 0.0f});
    Frames(5);
    const Vec3 rest = CapsuleFoot();
    Raise<GameInputEvent::NoClipToggle>(Pressed);
    ASSERT_TRUE(controller->IsNoClip());
    EXPECT_EQ(controller->GetVelocity(), (Vec3{0.0f, 0.0f, 0.0f}));
    const Vec3 teleport{-700.0f, 0.0f, 250.0f};
    controller->SetPendingFootPosition(teleport);

    const float speed = movement->chargeSpeed;
    struct Flight
    {
        const char* what;
        SDL_Scancode keys[2];
        bool descend;
        float factor;  // of the charge speed
        float climbs;  // the sign of the vertical part, 0 when level with the camera's view
    };
    const Flight flights[] = {
        {"straight up with jump", {SDL_SCANCODE_SPACE, SDL_SCANCODE_UNKNOWN}, false, 1.0f, 1.0f},
        {"jump and descend cancel", {SDL_SCANCODE_SPACE, SDL_SCANCODE_UNKNOWN}, true, 0.0f, 0.0f},
        {"straight down with descend", {SDL_SCANCODE_UNKNOWN, SDL_SCANCODE_UNKNOWN}, true, 1.0f, -1.0f},
    };
    constexpr int FlightFrames = 30;
    for (const Flight& flight : flights)
    {
        SCOPED_TRACE(flight.what);
        const Vec3 start = player->transform.GetPosition();
        for (const SDL_Scancode key : flight.keys)
        {
            if (key != SDL_SCANCODE_UNKNOWN)
            {
                Press(key);
            }
        }
        if (flight.descend)
        {
            Raise<GameInputEvent::NoClipDescend>(Pressed);
        }
        Frames(FlightFrames);
        for (const SDL_Scancode key : flight.keys)
        {
            if (key != SDL_SCANCODE_UNKNOWN)
            {
                Release(key);
            }
        }
        Raise<GameInputEvent::NoClipDescend>(2);
        Frame();
        const Vec3 moved = player->transform.GetPosition() - start;
        const float expected = flight.factor * speed * FlightFrames * FrameSeconds;
        EXPECT_NEAR(moved.Length(), expected, speed * FrameSeconds * 0.01f);
        EXPECT_NEAR(moved.y, flight.climbs * expected, speed * FrameSeconds * 0.01f);
        EXPECT_NEAR((CapsuleFoot() - rest).Length(), 0.0f, 1e-3f) << "the capsule stays, with no gravity";
        EXPECT_TRUE(controller->pendingFoot) << "the teleport waits for the end of no-clip";
    }
    // Forward along the camera, twice as fast with the charge held.
    for (const float factor : {1.0f, 2.0f})
    {
        SCOPED_TRACE(factor);
        const Vec3 start = player->transform.GetPosition();
        Press(SDL_SCANCODE_W);
        if (factor > 1.0f)
        {
            Press(SDL_SCANCODE_LSHIFT);
        }
        Frames(FlightFrames);
        Release(SDL_SCANCODE_W);
        Release(SDL_SCANCODE_LSHIFT);
        Frame();
        const Vec3 moved = player->transform.GetPosition() - start;
        // The first frame of the press turns the player before it flies; the flight is along a unit
        // direction.
        EXPECT_NEAR(moved.Length(), factor * speed * FlightFrames * FrameSeconds,
                    factor * speed * FrameSeconds);
        EXPECT_NEAR((CapsuleFoot() - rest).Length(), 0.0f, 1e-3f);
    }

    const Vec3 flown = player->transform.GetPosition();
    Raise<GameInputEvent::NoClipToggle>(Pressed);
    EXPECT_FALSE(controller->IsNoClip());
    EXPECT_EQ(controller->GetVelocity(), (Vec3{0.0f, 0.0f, 0.0f}));
    EXPECT_NEAR((CapsuleFoot() - flown).Length(), 0.0f, 0.01f)
        << "the capsule rejoins the actor where it flew";
    Frame();
    EXPECT_FALSE(controller->pendingFoot);
    EXPECT_NEAR(CapsuleFoot().x, teleport.x, 0.01f) << "then the waiting teleport is taken";
    EXPECT_NEAR(CapsuleFoot().z, teleport.z, 0.01f);
    EXPECT_NEAR(player->transform.GetPosition().x, teleport.x, 0.01f);
    Frames(30);
    EXPECT_TRUE(controller->IsGrounded()) << "gravity again";
}

// A ceiling met while rising cuts the vertical speed in the same update by the share of it that runs into
// the ceiling's normal: all of it under a flat ceiling, 1 - cos(a) of it under one sloped by a.
TEST_F(PlayerController, ACeilingCutsTheRiseInTheUpdateThatMeetsIt)
{
    AddFloor();
    SpawnPlayer({0.0f, 0.0f, 0.0f});
    Frames(5);
    ASSERT_TRUE(controller->IsGrounded());
    const Kiv::JumpTuning& jump = controller->GetJumpTuning();
    // The take-off update: the jump speed, less a frame of the fall ramp's first gravity (the state has not
    // yet seen the jump), then the cut.
    const float rising =
        jump.jumpSpeed + FrameSeconds * controller->initialFallMultiplier * jump.fallingGravity;

    struct Ceiling
    {
        const char* what;
        float slopeDegrees;
    };
    // Steeper than about 36 degrees, an underside 185 up on the axis would already cut into the capsule's
    // top.
    const Ceiling ceilings[] = {{"flat", 0.0f}, {"sloped 20 degrees", 20.0f}, {"sloped 30 degrees", 30.0f}};
    float x = 0.0f;
    for (const Ceiling& ceiling : ceilings)
    {
        SCOPED_TRACE(ceiling.what);
        x += 1000.0f;
        controller->SetFootPosition({x, 0.0f, 0.0f});
        player->transform.SetPosition({x, 0.0f, 0.0f});
        // The underside passes 185 above the foot on the capsule's axis (the capsule's top is at 180), so the
        // probe from 160 up reaches it from where the capsule stood.
        const float a = ceiling.slopeDegrees * std::numbers::pi_v<float> / 180.0f;
        Kiv::RigidActorDesc desc;
        desc.actorType = PhysXActorType::Static;
        desc.geometryType = PhysXGeometryType::Box;
        desc.boxHalfExtents = {300.0f, 50.0f, 300.0f};
        desc.pose.SetRow(1, {0.0f, std::cos(a), std::sin(a), 0.0f});
        desc.pose.SetRow(2, {0.0f, -std::sin(a), std::cos(a), 0.0f});
        desc.pose.SetPosition({x, 185.0f + 50.0f / std::cos(a), 0.0f});
        ASSERT_NE(physics->CreateRigidActor(desc), nullptr);
        Frames(3);
        ASSERT_TRUE(controller->IsGrounded());

        Press(SDL_SCANCODE_SPACE);
        Frame();
        Release(SDL_SCANCODE_SPACE);
        ASSERT_TRUE(controller->CollidedUp());
        const float expected = rising * (1.0f - std::cos(a));
        EXPECT_NEAR(controller->GetVelocity().y, expected, 1e-3f * rising);
        EXPECT_LT(CapsuleFoot().y, 10.0f) << "stopped under the ceiling";
        Frames(60);
        EXPECT_TRUE(controller->IsGrounded()) << "back on the floor";
    }
}
}  // namespace PlayerControllerTest
