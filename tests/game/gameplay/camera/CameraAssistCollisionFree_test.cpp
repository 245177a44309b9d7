#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "engine/world/Actor.h"
#include "engine/world/components/CameraComponent.h"
#include "engine/world/physics/RigidActor.h"
#include "game/gameplay/camera/CameraAssistComponent.h"
#include "game/gameplay/camera/CameraCollisionComponent.h"
#include "game/gameplay/camera/CameraFreeComponent.h"
#include "game/gameplay/camera/CameraInputState.h"
#include "game/gameplay/camera/CameraMath.h"
#include "game/gameplay/camera/CameraOrbitComponent.h"
#include "game/gameplay/camera/CameraSeeThrough.h"
#include "game/gameplay/player/PlayerStateComponent.h"
#include "tests/engine/world/physics/PhysicsTestSupport.h"

namespace
{
using Vec3 = CommonUtilities::Vector3<float>;
using Mat = CommonUtilities::Matrix4x4<float>;
constexpr float Degree = 0.017453292f;

TEST(CameraShakeNoise, KnownValues)
{
    EXPECT_FLOAT_EQ(CameraMath::GradientNoise2D(42.0f, 0.5f), -0.5f);
    EXPECT_FLOAT_EQ(CameraMath::GradientNoise2D(0.5f, 0.5f), 0.25f);
    EXPECT_EQ(CameraMath::GradientNoise2D(42.0f, 0.25f), -0.3017578125f);
    // Whole-number points lie on the lattice, where the noise is zero; everything stays within [-1, 1].
    EXPECT_EQ(CameraMath::GradientNoise2D(-7.0f, 3.0f), 0.0f);
    for (float x = -20.0f; x < 20.0f; x += 0.37f)
    {
        const float n = CameraMath::GradientNoise2D(x, x * 0.61f + 13.37f);
        EXPECT_LE(std::fabs(n), 1.0f) << x;
    }
}

// A camera actor with the orbit camera and the assist following a player with its state.
class Assist : public testing::Test
{
protected:
    void SetUp() override
    {
        state = player.AddComponent<PlayerStateComponent>();
        player.transform = Mat::CreateRotationAroundY(std::numbers::pi_v<float> / 2.0f);  // facing +x
        player.transform.SetPosition({0.0f, 100.0f, 0.0f});
        camera.EmplaceComponent<CameraComponent>(57.3f, 1.0f, 350000.0f, 640u, 360u);
        orbit = camera.AddComponent<CameraOrbitComponent>();
        assist = camera.AddComponent<CameraAssistComponent>();
        orbit->SetTargetOffset({0.0f, 190.0f, 0.0f});
        orbit->SetFollowTarget(&player);
        orbit->ResetPitch();
        assist->SetPlayerState(state);
        assist->SetEnabled(true);
    }
    // One frame of the player's state: the previous record becomes what the current one was.
    void Frame(bool airborne, std::vector<AbilityKind> active = {})
    {
        state->previous = state->current;
        state->current.airborne = airborne;
        state->current.activeKinds = std::move(active);
        assist->Update(1.0f / 60.0f, input);
    }

    Actor player;
    Actor camera;
    PlayerStateComponent* state = nullptr;
    CameraOrbitComponent* orbit = nullptr;
    CameraAssistComponent* assist = nullptr;
    CameraInputState input;
};

// A take-off holds the followed height with a band of 200 until the player lands or drops below it.
TEST_F(Assist, TakeOffHoldsTheFollowedHeight)
{
    Frame(false);
    EXPECT_FALSE(orbit->myHeightLocked);
    player.transform.SetPosition({0.0f, 120.0f, 0.0f});
    Frame(true);
    EXPECT_TRUE(orbit->myHeightLocked);
    EXPECT_EQ(orbit->myLockHeight, 120.0f);
    EXPECT_EQ(orbit->myHeightBand, 200.0f);
    player.transform.SetPosition({0.0f, 400.0f, 0.0f});
    Frame(true);
    EXPECT_TRUE(orbit->myHeightLocked) << "still in the air above the take-off";
    player.transform.SetPosition({0.0f, 110.0f, 0.0f});
    Frame(true);
    EXPECT_FALSE(orbit->myHeightLocked) << "below the take-off height";

    Frame(false);
    player.transform.SetPosition({0.0f, 120.0f, 0.0f});
    Frame(true);
    EXPECT_TRUE(orbit->myHeightLocked);
    orbit->SetDesiredOffset({0.0f, 50.0f, 0.0f});
    Frame(false);
    EXPECT_FALSE(orbit->myHeightLocked) << "landed";
    EXPECT_EQ(orbit->myDesiredOffset, (Vec3{0.0f, 190.0f, 0.0f}));

    // A charge that leaves the ground holds nothing.
    Frame(true, {AbilityKind::Charge});
    EXPECT_FALSE(orbit->myHeightLocked);
}

// Gliding looks lower and turns toward the player's heading while the mouse is still; charging holds the
// yaw against the mouse and follows the heading.
TEST_F(Assist, GlideAndChargeSteerTheOrbit)
{
    orbit->myYaw = 0.0f;
    orbit->myYawSensitivity = 1.0f;
    Frame(true, {AbilityKind::Glide});
    EXPECT_EQ(orbit->myDesiredOffset, (Vec3{0.0f, 50.0f, 0.0f}));
    EXPECT_GT(orbit->myYaw, 0.0f) << "turning toward +x";
    EXPECT_FALSE(orbit->myHeightLocked);
    const float yaw = orbit->myYaw;
    input.myLookDelta[0] = 0.01f;
    Frame(true, {AbilityKind::Glide});
    EXPECT_EQ(orbit->myYaw, yaw) << "the mouse moved";

    Frame(false, {AbilityKind::Charge});
    EXPECT_TRUE(orbit->myYawHold);
    EXPECT_GT(orbit->myYaw, yaw);
    Frame(false);
    EXPECT_FALSE(orbit->myYawHold) << "cleared every frame";
}

TEST_F(Assist, TraumaShakesTheCameraAndDecays)
{
    assist->AddTrauma(2.0f);
    EXPECT_EQ(assist->myTrauma, 1.0f);
    assist->AddTrauma(-3.0f);
    EXPECT_EQ(assist->myTrauma, 0.0f);

    // At full trauma the camera turns about its own axes by at most two degrees each way; the position stays.
    assist->AddTrauma(1.0f);
    float largest = 0.0f;
    int frames = 0;
    while (assist->myTrauma > 0.0f && frames < 1000)
    {
        orbit->UpdateOrbit(0.01f, input);
        const Mat steady = camera.transform;
        assist->UpdateShake(0.01f);
        const float turn =
            std::acos(std::clamp(camera.transform.GetForward().Dot(steady.GetForward()), -1.0f, 1.0f));
        largest = std::max(largest, turn);
        EXPECT_EQ(camera.transform.GetPosition(), steady.GetPosition());
        ++frames;
    }
    EXPECT_GT(largest, 0.05f * Degree);
    EXPECT_LE(largest, std::sqrt(8.0f) * Degree + 1e-4f);
    EXPECT_NEAR(frames, 67, 1) << "1.5 trauma a second";

    // Disabled, or without the player's state: not even the shake.
    for (const bool enabled : {false, true})
    {
        assist->SetEnabled(enabled);
        assist->SetPlayerState(enabled ? nullptr : state);
        assist->AddTrauma(1.0f);
        const Mat before = camera.transform;
        assist->Update(0.1f, input);
        EXPECT_EQ(camera.transform, before);
        EXPECT_EQ(assist->myTrauma, 1.0f);
        assist->AddTrauma(-1.0f);
    }
}

// The sweep from the player toward the camera pulls the orbit in front of static geometry only.
class Collision : public PhysicsTest::PhysicsWorld
{
protected:
    void SetUp() override
    {
        PhysicsWorld::SetUp();
        player.transform.SetPosition({0.0f, 0.0f, 0.0f});
        orbit = camera.AddComponent<CameraOrbitComponent>();
        collision = camera.AddComponent<CameraCollisionComponent>();
        collision->myTarget = &player;
        collision->SetTargetOffset({0.0f, 190.0f, 0.0f});
        collision->mySweepDistance = 800.0f;
        camera.transform.SetPosition({0.0f, 142.5f, -800.0f});
    }
    Actor player;
    Actor camera;
    CameraOrbitComponent* orbit = nullptr;
    CameraCollisionComponent* collision = nullptr;
};

TEST_F(Collision, StaticGeometryPullsTheCameraIn)
{
    EXPECT_EQ(collision->myOffset, (Vec3{0.0f, 142.5f, 0.0f}));
    // A moving crate between the two does not count.
    Kiv::RigidActorDesc crate;
    crate.actorType = PhysXActorType::Dynamic;
    crate.geometryType = PhysXGeometryType::Box;
    crate.boxHalfExtents = {40, 40, 40};
    crate.useGravity = false;
    crate.pose = Mat::CreateTranslation({0.0f, 142.5f, -200.0f});
    Physics().CreateRigidActor(crate);
    orbit->SetCollisionDistance(300.0f);
    camera.Update(0.016f);
    EXPECT_EQ(orbit->myTargetDistance, 800.0f) << "nothing static in the way: back to the maximum";

    // A wall whose face is 390 away: the sphere of 15 touches it at 375, the camera stops 30 before.
    AddBox(PhysXActorType::Static, {0.0f, 142.5f, -400.0f}, {200.0f, 200.0f, 10.0f});
    camera.Update(0.016f);
    EXPECT_NEAR(orbit->myTargetDistance, 345.0f, 0.5f);

    // The camera at the sweep's origin: the distance is left as it was.
    camera.transform.SetPosition({0.0f, 142.5f, 0.0f});
    orbit->SetCollisionDistance(123.0f);
    camera.Update(0.016f);
    EXPECT_EQ(orbit->myTargetDistance, 123.0f);
}

// Once pulled in to the point it looks at, the camera sits close to the sweep's origin: the sweep still
// measures the room along the orbit's line back from the point it looks at, where the orbit puts the
// camera, not the room overhead or beside the player.
TEST_F(Collision, AClosedInCameraIsMeasuredAlongItsWayOut)
{
    orbit->SetTargetOffset({0.0f, 190.0f, 0.0f});
    orbit->SetFollowTarget(&player);
    orbit->SetYaw(0.0f);  // looking along +z, so the camera belongs behind along -z
    orbit->myPitch = 0.05f;
    camera.transform = CameraMath::OrbitRotation(orbit->myPitch, orbit->myYaw);
    camera.transform.SetPosition({0.0f, 190.0f, -9.0f});
    orbit->myDistance = 9.0f;
    // A slab over the player's head (its underside at 220), and a wall 6 m behind it.
    AddBox(PhysXActorType::Static, {0.0f, 250.0f, 0.0f}, {200.0f, 30.0f, 200.0f});
    AddBox(PhysXActorType::Static, {0.0f, 142.5f, -610.0f}, {300.0f, 300.0f, 10.0f});
    camera.Update(0.016f);

    // The sweep runs from the point looked at, (0, 190, 0), back along the orbit's line, (0, sin p, -cos p),
    // under the slab's edge; the sphere of 15 meets the wall's face when its centre reaches z = -585.
    const float hit = 585.0f / std::cos(0.05f);
    EXPECT_NEAR(orbit->myTargetDistance, hit - 30.0f, 0.5f);
    // Coming in happens at once, going out eased: the camera, already nearer, stays where it is for now.
    EXPECT_EQ(orbit->myDistance, 9.0f);
    orbit->myDistance = 800.0f;
    camera.Update(0.016f);
    EXPECT_NEAR(orbit->myDistance, hit - 30.0f, 0.5f) << "in at once, in front of the wall";
}

// A sweep that starts inside static geometry meets it at distance 0: there is no room, and the camera comes
// in to its nearest at once.
TEST_F(Collision, ASweepStartingInsideGeometryLeavesNoRoomAtAnyPitch)
{
    orbit->SetTargetOffset({0.0f, 190.0f, 0.0f});
    orbit->SetFollowTarget(&player);
    orbit->SetYaw(0.0f);
    orbit->myPitch = 0.2f;
    AddBox(PhysXActorType::Static, {0.0f, 142.5f, 0.0f}, {100.0f, 100.0f, 100.0f});
    camera.Update(0.016f);
    EXPECT_LT(orbit->myTargetDistance, 1.0f);
    EXPECT_LE(orbit->myDistance, CameraCollisionComponent::HitMargin);
}

// The fall view looks straight down from where it is and does not rise: in front of a wall it comes in to
// the room the sweep measured, however short, at once.
TEST_F(Collision, TheFallViewComesInToTheRoomItHas)
{
    orbit->SetTargetOffset({0.0f, 190.0f, 0.0f});
    orbit->SetFollowTarget(&player);
    orbit->SetYaw(0.0f);
    orbit->myPitch = 0.0f;
    orbit->SetFallView(true);
    camera.transform = CameraMath::OrbitRotation(0.0f, 0.0f);  // the fall view's way back is the camera's
    // A wall whose face is 120 behind the point looked at: the sweep runs from (0, 190, 0) back along the
    // camera's line, -z, and the sphere of 15 meets the face when its centre reaches z = -105.
    AddBox(PhysXActorType::Static, {0.0f, 142.5f, -130.0f}, {300.0f, 300.0f, 10.0f});
    camera.Update(0.016f);
    EXPECT_NEAR(orbit->myTargetDistance, 105.0f - CameraCollisionComponent::HitMargin, 0.5f);
    EXPECT_NEAR(orbit->myDistance, 105.0f - CameraCollisionComponent::HitMargin, 0.5f) << "in at once";
}

// Thin things (no wider than ThinWidth across the ground either way, whatever their height) do not pull the
// camera in; anything wider does. A thin post in front of a wall leaves the wall's room.
TEST_F(Collision, ThinThingsDoNotPullTheCameraIn)
{
    struct Case
    {
        const char* name;
        Vec3 halfExtents;
        bool pullsIn;
    };
    const Case cases[] = {
        {"a post", {12.0f, 300.0f, 12.0f}, false},
        {"a trunk as wide as a thin thing may be", {50.0f, 250.0f, 50.0f}, false},
        {"a little wider", {50.5f, 250.0f, 50.0f}, true},
        {"a slab, thin but long", {400.0f, 250.0f, 10.0f}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Actor thing;
        Kiv::RigidActor* body =
            AddBox(PhysXActorType::Static, {0.0f, 142.5f, -300.0f}, c.halfExtents, &thing);
        camera.Update(0.016f);
        EXPECT_EQ(orbit->myTargetDistance < 800.0f, c.pullsIn) << orbit->myTargetDistance;
        body->SetCollisionEnabled(false);
        camera.Update(0.016f);
        EXPECT_EQ(orbit->myTargetDistance, 800.0f);
    }
    // The post in front of a wall whose face is 490 away: the wall's room (the sphere of 15 touches it at
    // 475, the camera stops 30 before).
    Actor post;
    AddBox(PhysXActorType::Static, {0.0f, 142.5f, -300.0f}, {12.0f, 300.0f, 12.0f}, &post);
    AddBox(PhysXActorType::Static, {0.0f, 142.5f, -500.0f}, {300.0f, 300.0f, 10.0f});
    camera.Update(0.016f);
    EXPECT_NEAR(orbit->myTargetDistance, 445.0f, 0.5f);
}

// What the camera looks through fades to the screen door over FadeSeconds of camera updates and back once it
// is out of the way; each update names again what is in the way; more things than there is room for stay
// whole.
TEST(CameraSeeThrough, FadesWhatIsInTheWayAndBack)
{
    std::vector<Actor> things(CameraSeeThrough::Capacity + 1);
    CameraSeeThrough seeThrough;
    const float step = CameraSeeThrough::FadeSeconds / 4.0f;
    const float perStep = (1.0f - CameraSeeThrough::Opacity) / 4.0f;
    for (int update = 1; update <= 6; ++update)
    {
        seeThrough.Begin();
        for (const Actor& thing : things)
        {
            seeThrough.Hold(&thing);
        }
        seeThrough.Hold(nullptr);
        seeThrough.End(step);
        EXPECT_NEAR(seeThrough.OpacityOf(&things[0]),
                    std::max(1.0f - perStep * update, CameraSeeThrough::Opacity), 1e-5f)
            << update;
    }
    EXPECT_EQ(seeThrough.Count(), CameraSeeThrough::Capacity);
    EXPECT_EQ(seeThrough.OpacityOf(&things.back()), 1.0f) << "no room left for it";

    // The first is let go: it fades back, and is forgotten once whole; the others stay.
    for (int update = 1; update <= 4; ++update)
    {
        seeThrough.Begin();
        for (std::size_t i = 1; i < things.size(); ++i)
        {
            seeThrough.Hold(&things[i]);
        }
        seeThrough.End(step);
        EXPECT_NEAR(seeThrough.OpacityOf(&things[0]),
                    std::min(CameraSeeThrough::Opacity + perStep * update, 1.0f), 1e-5f)
            << update;
    }
    EXPECT_EQ(seeThrough.OpacityOf(&things[0]), 1.0f);
    EXPECT_EQ(seeThrough.Count(), CameraSeeThrough::Capacity - 1);
    EXPECT_EQ(seeThrough.OpacityOf(&things[1]), CameraSeeThrough::Opacity);
    seeThrough.LetGo(CameraSeeThrough::FadeSeconds);
    EXPECT_EQ(seeThrough.Count(), 0u);
    EXPECT_EQ(seeThrough.OpacityOf(&things[1]), 1.0f);
}

TEST(FreeCamera, MovesInItsOwnAxesAndTurnsWithTheRightMouseButton)
{
    Actor camera;
    auto* free = camera.AddComponent<CameraFreeComponent>();
    camera.transform = Mat::CreateRotationAroundY(std::numbers::pi_v<float> / 2.0f);  // right is -z
    camera.transform.SetPosition({10.0f, 20.0f, 30.0f});
    CameraInputState input;
    input.myMoveInput[0] = 1.0f;
    input.myFreeSpeedFactor = 0.5f;
    free->Update(1.0f, input);
    // Move input (1, 0) goes along minus the right axis, at 800 x the speed factor per second.
    const Vec3 moved = camera.transform.GetPosition();
    EXPECT_NEAR(moved.x, 10.0f, 1e-3f);
    EXPECT_NEAR(moved.z, 30.0f + 400.0f, 0.05f);

    input.myMoveInput[0] = 0.0f;
    input.myUpHeld = true;
    input.myMoveInput[1] = 1.0f;
    free->Update(0.5f, input);
    // Up and forward together, normalised.
    const float step = 400.0f * 0.5f / std::sqrt(2.0f);
    EXPECT_NEAR(camera.transform.GetPosition().y, 20.0f + step, 0.05f);
    EXPECT_NEAR(camera.transform.GetPosition().x, 10.0f + step, 0.05f);

    input.myFreeLocked = true;
    const Vec3 before = camera.transform.GetPosition();
    input.myRightMouseHeld = true;
    input.myLookDelta[0] = 10.0f;
    free->Update(1.0f, input);
    EXPECT_EQ(camera.transform.GetPosition(), before) << "locked";
    // Turned about the world's vertical axis by 0.1 x 10 x 1 radians.
    const Vec3 forward = camera.transform.GetForward();
    EXPECT_NEAR(std::atan2(forward.x, forward.z), std::numbers::pi_v<float> / 2.0f + 1.0f, 1e-4f);
    EXPECT_NEAR(forward.y, 0.0f, 1e-5f);
}
}  // namespace
