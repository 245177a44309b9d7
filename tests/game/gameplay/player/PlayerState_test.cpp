/*
 * Checks what hits, deaths and stuns do to the player, and which animator flags follow, by running
 * the gameplay components frame by frame on a flat floor. A test acts on the state component
 * directly or through keys, advances some frames, then reads health, status, velocity, sounds and
 * flags. Times become frame counts at 60 a second, so a 1 s status spans about 60 frames.
 * TakeSounds empties the record it returns, so each call covers only what happened since the last
 * one. Two further fixtures add an animator: one without clips, where latched flags stay up, and
 * one with the sample clips, where they must fall.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/game/gameplay/GameplayFixture.h"
#include "engine/assets/AssetRoots.h"
#include "engine/assets/MeshLibrary.h"
#include "engine/assets/animation/AnimatorComponent.h"
#include "engine/assets/animation/StateMachineLibrary.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/core/event/EventListener.h"
#include "engine/core/events/GameEvents.h"
#include "engine/world/Actor.h"
#include "engine/world/components/MeshComponent.h"
#include "engine/world/level/LevelManager.h"
#include "game/gameplay/camera/CameraAssistComponent.h"
#include "game/gameplay/player/PhysXPlayerControllerComponent.h"
#include "game/gameplay/player/PlayerStateComponent.h"
#include "game/progress/CheckpointManager.h"

namespace
{
using GameTest::GameplayFixture;
using Vec3 = GameplayFixture::Vec3;

constexpr std::uint32_t HitSound = 6;
constexpr std::uint32_t RespawnSound = 7;
constexpr std::uint32_t LandedSound = 14;

class PlayerState : public GameplayFixture
{
protected:
    void SetUp() override
    {
        AddFloor();
        SpawnPlayer({0.0f, 0.0f, 0.0f});
        Frames(5);
        // Drops the sounds of spawning and settling, so that a test's first TakeSounds holds only
        // what the test itself caused.
        TakeSounds();
    }

    float HorizontalSpeed() const
    {
        // The vertical part is left out because a standing player still carries the constant
        // ground press speed in y, which would count as motion.
        const Vec3 v = controller->GetVelocity();
        return std::sqrt(v.x * v.x + v.z * v.z);
    }
};

TEST_F(PlayerState, AHitDamagesPushesBackForAQuarterAndProtectsForASecond)
{
    state->TakeDamage({0.0f, 0.0f, -100.0f});
    EXPECT_EQ(state->GetCurrent().health, 3);
    EXPECT_EQ(state->GetCurrent().status, PlayerStatus::Damaged);
    EXPECT_FLOAT_EQ(state->GetCurrent().statusRemaining, 1.0f);
    EXPECT_TRUE(state->GetCurrent().knockback);
    EXPECT_EQ(TakeSounds(), (std::vector<std::uint32_t>{HitSound}));
    EXPECT_FLOAT_EQ(camera->GetComponent<CameraAssistComponent>()->myTrauma, 1.0f) << "trauma 2 saturates";

    int pushedFrames = 0;
    int damagedFrames = 0;
    for (int frame = 0; frame < 90; ++frame)
    {
        // The key stays down for the whole loop, so the player runs again as soon as the status
        // ends; the distance check after the loop includes that run.
        Press(SDL_SCANCODE_W);  // ignored while damaged
        Frame();
        // Damaged outlasts the push, so the status alone does not identify a pushed frame. In the
        // rest of the second the player stands still, and the speed test leaves those frames out.
        if (state->GetCurrent().status == PlayerStatus::Damaged && HorizontalSpeed() > 1.0f)
        {
            ++pushedFrames;
            EXPECT_NEAR(controller->GetVelocity().z, 2000.0f, 0.5f) << "straight away from the hit";
        }
        damagedFrames += state->GetCurrent().status == PlayerStatus::Damaged ? 1 : 0;
        // By now 31 frames have run, about 0.52 s: the push is over but the protection is not, so
        // the hit meets the protection alone.
        if (frame == 30)
        {
            // Protected: a second hit within the second changes nothing.
            state->TakeDamage({0.0f, 0.0f, 100.0f});
            EXPECT_EQ(state->GetCurrent().health, 3);
            EXPECT_TRUE(TakeSounds().empty());
        }
    }
    // A quarter of 1 s is 15 frames at 60 a second; the margin of one allows for the frame in
    // which a timer crosses its limit.
    EXPECT_NEAR(pushedFrames, 15, 1) << "a quarter of the second";
    EXPECT_NEAR(damagedFrames, 60, 1);
    // The push alone covers about 2000 * 0.25 = 500 units, and still 467 if it lasts only 14
    // frames, so 400 is passed even with a frame missing.
    EXPECT_GT(player->transform.GetPosition().z, 400.0f) << "slid away, then ran again";
    EXPECT_FALSE(state->IsInvulnerable());
}

TEST_F(PlayerState, FourHitsKillAndTheDeathRespawnsAtTheCheckpointWithFullHealth)
{
    // The registry takes ownership through the unique_ptr; the raw pointer is kept only to set up
    // and inspect the manager while it is registered.
    auto* checkpoints = new Kiv::CheckpointManager();
    Kiv::ServiceRegistry::Register(std::unique_ptr<Kiv::CheckpointManager>(checkpoints));
    Kiv::ServiceRegistry::Register(std::make_unique<Kiv::LevelManager>());
    GameEvent::ActorTransformRecord checkpoint;
    // Row 0 is the right axis that belongs to the forward axis in row 2: up (0, 1, 0) cross
    // forward (1, 0, 0) gives (0, 0, -1). The matrix therefore stays a pure rotation without
    // mirroring.
    checkpoint.myMatrix.SetRow(0, {0.0f, 0.0f, -1.0f, 0.0f});
    checkpoint.myMatrix.SetRow(2, {1.0f, 0.0f, 0.0f, 0.0f});  // facing +x
    checkpoint.myMatrix.SetPosition({500.0f, 0.0f, 300.0f});
    checkpoints->SetCurrentTransform(checkpoint);
    // A non-zero index set beforehand, so the check after the respawn can tell a kept value from a
    // reset one.
    checkpoints->bestIndex[""] = 2;
    std::vector<GameEvent::RequestBeginLoadLevel> requests;
    const auto listener = Kiv::Event::Subscribe<GameEvent::RequestBeginLoadLevel>(
        Kiv::EventListener<GameEvent::RequestBeginLoadLevel>(
            [&requests](const GameEvent::RequestBeginLoadLevel& request) { requests.push_back(request); }));

    const Vec3 attacker{300.0f, 50.0f, 0.0f};
    // The 66 frames after each hit outlast the 60 of its protection, so all four hits count and
    // health goes 3, 2, 1, 0.
    for (int hit = 1; hit <= 4; ++hit)
    {
        state->TakeDamage(attacker);
        EXPECT_EQ(state->GetCurrent().health, 4 - hit);
        Frames(66);  // 1.1 s
        if (hit < 4)
        {
            EXPECT_EQ(state->GetCurrent().status, PlayerStatus::None) << hit;
        }
    }
    // Dead for 3.5 s, facing the attacker, not pushed.
    EXPECT_EQ(state->GetCurrent().status, PlayerStatus::Dead);
    EXPECT_FALSE(state->GetCurrent().knockback);
    const Vec3 facing = player->transform.GetForward();
    EXPECT_NEAR(facing.x, 1.0f, 0.001f);
    // The attacker stands 50 units up. Three pushes of about 500 leave the player near x = -1500,
    // some 1800 away, so a facing that kept the height would have y near 50 / 1800 = 0.028, well
    // over the tolerance.
    EXPECT_NEAR(facing.y, 0.0f, 0.001f);
    EXPECT_EQ(TakeSounds(), (std::vector<std::uint32_t>{HitSound, HitSound, HitSound, HitSound}));
    // Death lasts 3.5 * 60 = 210 frames and 66 have run since the last hit, so these 142 stop two
    // frames short of its end. The four frames that follow cross it.
    Frames(3.5f * 60 - 66 - 2);
    EXPECT_EQ(state->GetCurrent().status, PlayerStatus::Dead);
    // The level load is requested by the respawn, not by the death, so nothing may have been sent
    // yet.
    EXPECT_TRUE(requests.empty());
    Frames(4);
    EXPECT_EQ(state->GetCurrent().status, PlayerStatus::None);
    EXPECT_EQ(state->GetCurrent().health, 4);
    const Vec3 foot = player->transform.GetPosition();
    EXPECT_NEAR(foot.x, 500.0f, 1.0f);
    EXPECT_NEAR(foot.z, 300.0f, 1.0f);
    EXPECT_NEAR(player->transform.GetForward().x, 1.0f, 0.001f) << "turned as the checkpoint";
    EXPECT_EQ(TakeSounds(), (std::vector<std::uint32_t>{RespawnSound}));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].myTargetLevel, 0);
    EXPECT_EQ(requests[0].myPreviousLevel, GameEvent::NoLevel);
    EXPECT_FALSE(requests[0].myFromInterface);
    EXPECT_EQ(checkpoints->bestIndex[""], 2) << "the reload restarts at the checkpoint reached";
    Kiv::Event::Unsubscribe<GameEvent::RequestBeginLoadLevel>(listener.get());
}

TEST_F(PlayerState, LosingTheLastHealthRespawnsAtOnceAndAStunPlaysTheWallReaction)
{
    // No checkpoint service: the player keeps its place but gets its health back.
    state->current.health = 1;
    state->LoseHealth();
    // LoseHealth only takes the point; the refill comes with the next update, so zero can be seen
    // in between. Unlike a deadly TakeDamage, this path has no 3.5 s wait.
    EXPECT_EQ(state->GetCurrent().health, 0);
    EXPECT_EQ(TakeSounds(), (std::vector<std::uint32_t>{HitSound}));
    Frame();
    EXPECT_EQ(state->GetCurrent().health, 4);
    EXPECT_EQ(state->GetCurrent().status, PlayerStatus::None);
    EXPECT_EQ(TakeSounds(), (std::vector<std::uint32_t>{RespawnSound}));

    state->SetInvulnerable(true);
    state->LoseHealth();
    EXPECT_EQ(state->GetCurrent().health, 4);
    // Switched off again so that the invulnerability checked below can come only from the stun.
    state->SetInvulnerable(false);

    state->SetStatus(PlayerStatus::Stunned, 1.0f);
    // Takes a direction, where TakeDamage takes the position of the hit: -z here pushes toward -z.
    // Its length does not matter, as the 3 given here still yields the full speed of 2000.
    state->SetKnockback({0.0f, 0.0f, -3.0f});
    Frame();
    EXPECT_EQ(state->GetCurrent().movementState, PlayerMovementState::Idle);
    EXPECT_NEAR(controller->GetVelocity().z, -2000.0f, 0.5f);
    EXPECT_TRUE(state->IsInvulnerable());
    // A new status restarts the timers and keeps the knockback.
    state->SetStatus(PlayerStatus::Stunned, 0.5f);
    EXPECT_TRUE(state->GetCurrent().knockback);
    Frames(29);
    EXPECT_EQ(state->GetCurrent().status, PlayerStatus::Stunned);
    Frames(2);
    // 31 frames have passed since the second SetStatus, one more than its 0.5 s. Had the first
    // stun's timer gone on, about half a second would still be left and the player would still be
    // stunned.
    EXPECT_EQ(state->GetCurrent().status, PlayerStatus::None);
}

// The animator's flags after each frame, through a real animator component (no layers, so no clip ever
// plays and every latched flag stays up once set).
class PlayerAnimatorFlags : public PlayerState
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because it spawns the player that the animator is added to.
        PlayerState::SetUp();
        animator = player->AddComponent<Kiv::AnimatorComponent>();
        AnimatorFile file;
        // Makes the layer list present but leaves it empty, so the animator counts as loaded and
        // has its parameters, yet has nothing to play.
        file.Layers.emplace();
        animator->LoadAnimator(file, "test animator", false);
        ASSERT_TRUE(animator->IsLoaded());
    }

    bool Flag(const char* name) const
    {
        // An unknown parameter reads as false. One that exists must hold a bool, since std::get
        // throws for any other type.
        const AnimatorValue* value = animator->GetParameters()->Find(name);
        return value != nullptr && std::get<bool>(*value);
    }

    // Frames until the flag has the value; the number of frames, or -1.
    int FramesUntil(const char* name, bool value, int limit = 300)
    {
        // A frame runs before the flag is read, so the smallest result is 1, even for a flag that
        // already had the value.
        for (int frame = 1; frame <= limit; ++frame)
        {
            Frame();
            if (Flag(name) == value)
            {
                return frame;
            }
        }
        return -1;
    }

    Kiv::AnimatorComponent* animator = nullptr;
};

TEST_F(PlayerAnimatorFlags, RunStopJumpFallLandDamageAndDeathSetTheirFlagsInOrder)
{
    Frame();
    EXPECT_TRUE(Flag("IsIdle"));
    EXPECT_FALSE(Flag("IsRunning"));

    // A short run stops without the run-stop reaction.
    Press(SDL_SCANCODE_W);
    EXPECT_EQ(FramesUntil("IsRunning", true), 2) << "a frame late";
    EXPECT_FALSE(Flag("IsIdle"));
    Frames(22);
    Release(SDL_SCANCODE_W);
    EXPECT_EQ(FramesUntil("IsIdle", true), 2);
    // Two frames to the flag and 22 more make 24 with the key down, or 0.4 s. The second run holds
    // it for 40, about 0.67 s, so the limit for the reaction lies between the two.
    EXPECT_FALSE(Flag("IsRunStop")) << "0.4 s of running";
    // A longer one plays it.
    Press(SDL_SCANCODE_W);
    Frames(40);
    Release(SDL_SCANCODE_W);
    EXPECT_EQ(FramesUntil("IsRunStop", true), 2) << "0.65 s of running";
    EXPECT_TRUE(Flag("IsIdle"));

    TakeSounds();
    Press(SDL_SCANCODE_SPACE);
    EXPECT_EQ(FramesUntil("IsJumping", true), 3) << "two frames late";
    EXPECT_FALSE(Flag("IsIdle"));
    const int rising = FramesUntil("IsFalling", true);
    // Rising 500 units against a gravity of 4000 takes sqrt(2 * 500 / 4000) = 0.5 s, or 30 frames.
    // The key stays down until after the landing, because an early release would cut the rise
    // short.
    EXPECT_NEAR(rising, 30, 2);
    EXPECT_FALSE(Flag("IsJumping"));
    EXPECT_FALSE(Flag("IsLanded"));
    const int falling = FramesUntil("IsLanded", true);
    // Only a lower bound for the fall; it also rejects the -1 that a timeout returns.
    EXPECT_GT(falling, 20);
    EXPECT_FALSE(Flag("IsFalling"));
    EXPECT_EQ(TakeSounds(), (std::vector<std::uint32_t>{13, LandedSound}));
    Release(SDL_SCANCODE_SPACE);

    state->TakeDamage({0.0f, 0.0f, 100.0f});
    // One frame instead of the two for running: TakeDamage sets the status at once, while a key
    // press must first pass through the movement.
    EXPECT_EQ(FramesUntil("IsDamaged", true), 1);
    EXPECT_FALSE(Flag("IsDead"));
    // 70 frames outlast the 1 s status, so only the latch still holds the flag up, and the next
    // hit is no longer blocked by the protection.
    Frames(70);
    EXPECT_TRUE(Flag("IsDamaged")) << "held until the damage clip has played";
    state->current.health = 1;
    state->TakeDamage({0.0f, 0.0f, 100.0f});
    EXPECT_EQ(FramesUntil("IsDead", true), 1);
    EXPECT_EQ(FramesUntil("IsDead", false), 210) << "3.5 s";
    for (const char* never : {"IsCharging", "IsCharge02", "IsGliding", "IsAttacking", "IsChargeWall"})
    {
        EXPECT_FALSE(Flag(never)) << never;
    }
}

// The player's own animator, as the level spawner gives it (the sample model's skeleton, the sample
// animator's layers, machines and clips): the latched flags fall again once their clip has played.
class PlayerSampleAnimator : public PlayerState
{
protected:
    void SetUp() override
    {
        PlayerState::SetUp();
        Kiv::ServiceRegistry::Register(std::make_unique<Kiv::StateMachineLibrary>(), true);
        const std::string path = PathToUtf8(ResolveAssetPath("Meshes/SK_Player.fbx"));
        std::shared_ptr<Mesh> mesh = Kiv::ServiceRegistry::Get<Kiv::MeshLibrary>()->GetMesh(path);
        ASSERT_NE(mesh, nullptr) << path;
        player->EmplaceComponent<MeshComponent>(mesh);
        animator = player->AddComponent<Kiv::AnimatorComponent>();
        animator->LoadAnimatorByName("SK_Player");
        ASSERT_TRUE(animator->IsLoaded());
        // Without a base layer no clip could finish and no latched flag would fall, so the set-up
        // stops here; a fatal failure in SetUp keeps the test body from running.
        ASSERT_NE(animator->GetLayer(0), nullptr);
        Frames(5);
    }

    bool Flag(const char* name) const
    {
        const AnimatorValue* value = animator->GetParameters()->Find(name);
        return value != nullptr && std::get<bool>(*value);
    }

    // Runs frames until the flag falls; the frames it stayed up. On the way: it stays up until the clip it
    // waits for has been seen finished on the base layer (the state reads the animator as the last frame
    // left it), has played whole by then, and falls within two frames of it.
    int HeldUntilPlayed(const char* flag, const char* clip)
    {
        // Frames are counted from 1, which leaves 0 free to mean that the clip has not been seen
        // finished.
        int finishedAt = 0;
        float duration = 0.0f;
        for (int frame = 1; frame <= 400; ++frame)
        {
            Frame();
            if (!Flag(flag))
            {
                EXPECT_NE(finishedAt, 0) << flag << " fell before " << clip << " had played";
                // For a clip of 1 s the flag must have stayed up for at least 58 of its 60 frames.
                // The two spare frames cover the flag having risen before this count began.
                EXPECT_GE(static_cast<float>(frame) * FrameSeconds, duration - 2.0f * FrameSeconds) << flag;
                return frame;
            }
            const AnimationPlayer* current = animator->GetCurrentAnimation(0);
            // Another clip, or none, may be current on the layer, so the name is compared first.
            // Once finishedAt is set this block is skipped, and later clips cannot overwrite the
            // result.
            if (finishedAt == 0 && current != nullptr && current->GetAnimation() != nullptr &&
                current->GetAnimation()->Name == clip)
            {
                duration = current->GetAnimation()->Duration;
                finishedAt = current->IsFinished() ? frame : 0;
            }
            // With the clip seen finished at frame 50, the flag may still be up at 51 and 52;
            // finding it up at 53 is a failure.
            if (finishedAt != 0 && frame - finishedAt > 2)
            {
                ADD_FAILURE() << flag << " still up " << frame - finishedAt << " frames after " << clip
                              << " finished";
                return -1;
            }
        }
        ADD_FAILURE() << flag << " never fell (" << clip
                      << (finishedAt != 0 ? " finished)" : " never finished)");
        return -1;
    }

    Kiv::AnimatorComponent* animator = nullptr;
};

TEST_F(PlayerSampleAnimator, LatchedFlagsFallOnceTheirClipHasPlayed)
{
    struct Latch
    {
        const char* flag;
        const char* clip;
        std::function<void()> start;
    };
    const std::vector<Latch> latches = {
        {"IsLanded", "Landing",
         [this]
         {
             Press(SDL_SCANCODE_SPACE);
             // 10 frames are 0.17 s, inside the 0.22 s hold window, so the release cuts the jump
             // and the landing comes sooner.
             Frames(10);
             Release(SDL_SCANCODE_SPACE);
         }},
        {"IsRunStop", "RunStop",
         [this]
         {
             Press(SDL_SCANCODE_W);
             Frames(40);
             Release(SDL_SCANCODE_W);
         }},
        {"IsDamaged", "TakeDamage",
         [this] {
             state->TakeDamage({0.0f, 0.0f, 100.0f});
         }},
        {"IsChargeWall", "ChargeWall", [this] { state->SetStatus(PlayerStatus::Stunned, 1.0f); }},
    };
    for (const Latch& latch : latches)
    {
        // Adds the flag's name to failures reported within this pass, including those raised
        // inside HeldUntilPlayed.
        SCOPED_TRACE(latch.flag);
        latch.start();
        int rise = 0;
        // The limit only keeps the loop from running forever; the assertion after it tells a risen
        // flag from a timeout.
        while (!Flag(latch.flag) && rise < 200)
        {
            Frame();
            ++rise;
        }
        ASSERT_TRUE(Flag(latch.flag));
        EXPECT_GT(HeldUntilPlayed(latch.flag, latch.clip), 1);
        // Back at rest before the next one.
        Frames(90);
        // The 90 frames are 1.5 s, longer than the 1 s status of a hit or a stun, so the next
        // latch starts with a player free to act. The flag must not have risen again in that time.
        EXPECT_FALSE(Flag(latch.flag));
    }
}
}  // namespace
