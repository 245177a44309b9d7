// The player while the camera plays a cinematic: pressed down slowly and held in place whatever the input,
// placed where the cinematic asks, and hit without harm.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/game/gameplay/GameplayFixture.h"
#include "engine/core/event/Event.h"
#include "engine/core/events/GameEvents.h"
#include "engine/world/Actor.h"
#include "game/gameplay/camera/CameraAssistComponent.h"
#include "game/gameplay/camera/CameraControllerComponent.h"
#include "game/gameplay/camera/CameraKeyframe.h"
#include "game/gameplay/player/PhysXPlayerControllerComponent.h"
#include "game/gameplay/player/PlayerStateComponent.h"

// Named, so that its helpers stay apart from other files' when test sources share a unity batch.
namespace PlayerCinematicTest
{
using GameTest::GameplayFixture;
using Vec3 = GameplayFixture::Vec3;

constexpr std::uint32_t HitSound = 6;

class PlayerCinematic : public GameplayFixture
{
protected:
    // A path of two keys over `seconds`, as a level's cinematic raises it; the camera controller plays it.
    void StartCinematic(float seconds)
    {
        CameraKeyframe first;
        first.myPosition = {0.0f, 400.0f, -800.0f};
        CameraKeyframe last = first;
        last.myTime = seconds;
        last.myPosition = {200.0f, 400.0f, -800.0f};
        Kiv::Event::Dispatch(GameEvent::CameraEvent{{first, last}});
        ASSERT_EQ(cameraController->GetMode(), CameraMode::Cinematic);
    }
};

// Running and jumping do nothing while a cinematic plays: on the ground the player stands, in the air it
// sinks at 100 cm/s plus one frame of gravity a frame, never faster; afterwards the input works again.
TEST_F(PlayerCinematic, ThePlayerIsPressedDownAndHeldInPlace)
{
    AddFloor();
    SpawnPlayer({0.0f, 600.0f, 0.0f});
    StartCinematic(3.0f);
    const float gravity = std::fabs(controller->GetJumpTuning().fallingGravity);
    Press(SDL_SCANCODE_W);
    Press(SDL_SCANCODE_SPACE);
    Vec3 last = player->transform.GetPosition();
    for (int frame = 1; frame <= 60; ++frame)
    {
        Frame();
        SCOPED_TRACE(frame);
        ASSERT_EQ(cameraController->GetMode(), CameraMode::Cinematic);
        const Vec3 at = player->transform.GetPosition();
        EXPECT_NEAR(at.x, last.x, 1e-3f);
        EXPECT_NEAR(at.z, last.z, 1e-3f);
        const float sunk = last.y - at.y;
        EXPECT_GE(sunk, 100.0f * FrameSeconds - 1e-3f);
        EXPECT_LE(sunk, (100.0f + gravity * FrameSeconds) * FrameSeconds + 1e-3f);
        EXPECT_FLOAT_EQ(state->moveAmount, 0.0f);
        last = at;
    }
    EXPECT_GT(player->transform.GetPosition().y, 400.0f) << "a fall would have reached the floor";
    Release(SDL_SCANCODE_SPACE);
    for (int frame = 0; frame < 600 && cameraController->GetMode() == CameraMode::Cinematic; ++frame)
    {
        Frame();
        EXPECT_NEAR(player->transform.GetPosition().x, last.x, 1e-3f);
    }
    ASSERT_NE(cameraController->GetMode(), CameraMode::Cinematic);
    Frames(60);
    EXPECT_GT(std::fabs(player->transform.GetPosition().z - last.z), 100.0f) << "running again";
}

// A cinematic places the player: the actor takes the whole transform at once, the capsule follows at the
// next update.
TEST_F(PlayerCinematic, APlacementMovesTheActorAtOnceAndTheCapsuleAtTheNextUpdate)
{
    AddFloor();
    SpawnPlayer({0.0f, 0.0f, 0.0f});
    Frames(3);
    GameEvent::CinematicPlayerTransform place;
    place.myTransform.myMatrix.SetRow(0, {0.0f, 0.0f, -1.0f, 0.0f});
    place.myTransform.myMatrix.SetRow(2, {1.0f, 0.0f, 0.0f, 0.0f});
    place.myTransform.myMatrix.SetPosition({800.0f, 0.0f, -300.0f});
    Kiv::Event::Dispatch(place);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(player->transform[i], place.myTransform.myMatrix[i]) << "element " << i;
    }
    EXPECT_NEAR(CapsuleFoot().x, 0.0f, 0.01f) << "the capsule waits for its update";
    Frame();
    EXPECT_NEAR(CapsuleFoot().x, 800.0f, 0.01f);
    EXPECT_NEAR(CapsuleFoot().z, -300.0f, 0.01f);
    EXPECT_NEAR(CapsuleFoot().y, 0.0f, 1.0f);
    EXPECT_TRUE(controller->IsGrounded());
}

// A hit while a cinematic plays is heard and seen, and does nothing else.
TEST_F(PlayerCinematic, AHitDuringACinematicIsHeardAndSeenOnly)
{
    LoadEffectPools();
    AddFloor();
    SpawnPlayer({0.0f, 0.0f, 0.0f});
    Frames(3);
    StartCinematic(2.0f);
    Frame();
    TakeSounds();
    auto* assist = camera->GetComponent<CameraAssistComponent>();
    const float trauma = assist->myTrauma;
    const int effects = PlayingEffects("HitVFX");
    state->TakeDamage({0.0f, 0.0f, -100.0f});
    EXPECT_EQ(TakeSounds(), (std::vector<std::uint32_t>{HitSound}));
    EXPECT_EQ(PlayingEffects("HitVFX"), effects + 1);
    EXPECT_EQ(state->GetCurrent().health, 4);
    EXPECT_EQ(state->GetCurrent().status, PlayerStatus::None);
    EXPECT_FALSE(state->GetCurrent().knockback);
    EXPECT_FALSE(state->IsInvulnerable());
    EXPECT_FLOAT_EQ(assist->myTrauma, trauma);
    Frames(10);
    EXPECT_EQ(state->GetCurrent().health, 4);
    EXPECT_EQ(state->GetCurrent().status, PlayerStatus::None);

    // The same hit outside a cinematic harms.
    for (int frame = 0; frame < 600 && cameraController->GetMode() == CameraMode::Cinematic; ++frame)
    {
        Frame();
    }
    ASSERT_NE(cameraController->GetMode(), CameraMode::Cinematic);
    state->TakeDamage({0.0f, 0.0f, -100.0f});
    EXPECT_EQ(state->GetCurrent().health, 3);
    EXPECT_EQ(state->GetCurrent().status, PlayerStatus::Damaged);
}
}  // namespace PlayerCinematicTest
