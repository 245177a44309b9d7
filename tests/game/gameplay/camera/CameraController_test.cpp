/*
 * Drives the camera controller as the game would: input and camera events are dispatched, the
 * camera actor is updated, and the resulting mode, input state and transforms are read back. Input
 * checks need no update, since the handlers have run by the time the dispatch returns. Orbit, free
 * and cinematic checks step the actor instead, because its components move the camera there. The
 * cinematic tests follow the mode from the event, through the path and the blend, to the orbit
 * camera, or stay in the cinematic when no orbit component exists.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/event/Event.h"
#include "engine/core/events/EngineInputEvents.h"
#include "engine/core/events/GameEvents.h"
#include "engine/world/Actor.h"
#include "engine/world/components/CameraComponent.h"
#include "game/gameplay/camera/CameraCinematicComponent.h"
#include "game/gameplay/camera/CameraControllerComponent.h"
#include "game/gameplay/camera/CameraKeyframe.h"
#include "game/gameplay/camera/CameraOrbitComponent.h"

namespace
{
using Vec3 = CommonUtilities::Vector3<float>;

// Devices and states are separate number ranges that overlap, so the argument order of the helpers
// below matters: the compiler accepts a swapped pair. The look and move events pass 0 as their
// state, which is neither Pressed nor Released.
constexpr std::uint8_t Keyboard = 0;
constexpr std::uint8_t Mouse = 1;
constexpr std::uint8_t Gamepad = 2;
constexpr std::uint8_t Pressed = 1;
constexpr std::uint8_t Released = 2;

Kiv::InputValue Value(std::uint8_t device, std::uint8_t state, float x = 0.0f, float y = 0.0f)
{
    Kiv::InputValue value;
    value.device = device;
    value.state = state;
    value.x = x;
    value.y = y;
    return value;
}

// The event type has to be named at the call, as it can't be deduced from the arguments. Button
// events leave x and y at 0.
template <typename Event>
void Raise(std::uint8_t device, std::uint8_t state, float x = 0.0f, float y = 0.0f)
{
    Kiv::Event::Dispatch(Event{Value(device, state, x, y)});
}

TEST(CameraController, StartsFreeAndTheDebugToggleSwitchesOrbitAndFreeOnly)
{
    Actor camera;
    auto* controller = camera.AddComponent<CameraControllerComponent>();
    EXPECT_EQ(controller->GetMode(), CameraMode::Free);
    struct Case
    {
        CameraMode before;
        std::uint8_t state;
        CameraMode after;
    };
    const Case cases[] = {
        {CameraMode::Free, Pressed, CameraMode::Orbit},
        {CameraMode::Orbit, Pressed, CameraMode::Free},
        {CameraMode::Orbit, Released, CameraMode::Orbit},
        {CameraMode::Cinematic, Pressed, CameraMode::Cinematic},
    };
    for (const Case& c : cases)
    {
        // The mode is set for each case, so no row depends on what the previous one left behind.
        controller->SetMode(c.before);
        Raise<EngineInputEvent::DebugToggleFreeCam>(Keyboard, c.state);
        // The state is printed as an int because a std::uint8_t would be streamed as a character.
        EXPECT_EQ(controller->GetMode(), c.after) << static_cast<int>(c.before) << " " << int(c.state);
    }
}

TEST(CameraController, CollectsTheCameraInput)
{
    Actor camera;
    auto* controller = camera.AddComponent<CameraControllerComponent>();
    // Held by reference: the checks below see each event's effect without asking for the state
    // again.
    const CameraInputState& input = controller->GetInputState();

    // Gamepad look input is scaled by 20 and turned round; mouse input passes as it is; each replaces the
    // last.
    Raise<EngineInputEvent::OrbitCamera>(Gamepad, 0, 0.5f, -0.25f);
    // 0.5 x -20 = -10 across and -0.25 x -20 = 5 up and down; the unequal inputs also show that
    // the axes aren't swapped.
    EXPECT_FLOAT_EQ(input.myLookDelta[0], -10.0f);
    EXPECT_FLOAT_EQ(input.myLookDelta[1], 5.0f);
    Raise<EngineInputEvent::OrbitCamera>(Mouse, 0, 3.0f, -7.0f);
    EXPECT_FLOAT_EQ(input.myLookDelta[0], 3.0f);
    EXPECT_FLOAT_EQ(input.myLookDelta[1], -7.0f);
    Raise<EngineInputEvent::MoveCamera>(Keyboard, 0, 1.0f, -1.0f);
    EXPECT_FLOAT_EQ(input.myMoveInput[0], 1.0f);
    EXPECT_FLOAT_EQ(input.myMoveInput[1], -1.0f);

    Raise<EngineInputEvent::DebugChangeFreeCamSpeed1>(Keyboard, Pressed);
    EXPECT_FLOAT_EQ(input.myFreeSpeedFactor, 0.25f);
    Raise<EngineInputEvent::DebugChangeFreeCamSpeed3>(Keyboard, Pressed);
    EXPECT_FLOAT_EQ(input.myFreeSpeedFactor, 0.75f);
    // The release has to leave the 0.75 of the third speed; the press after it then gives 0.5.
    Raise<EngineInputEvent::DebugChangeFreeCamSpeed2>(Keyboard, Released);
    EXPECT_FLOAT_EQ(input.myFreeSpeedFactor, 0.75f);
    Raise<EngineInputEvent::DebugChangeFreeCamSpeed2>(Keyboard, Pressed);
    EXPECT_FLOAT_EQ(input.myFreeSpeedFactor, 0.5f);
    Raise<EngineInputEvent::DebugChangeFreeCamSpeed4>(Keyboard, Pressed);
    EXPECT_FLOAT_EQ(input.myFreeSpeedFactor, 1.0f);

    // Toggles on press only; holds set on press and cleared on release.
    Raise<EngineInputEvent::DebugLockFreeCam>(Keyboard, Pressed);
    // If the release toggled too, the lock would be off again here.
    Raise<EngineInputEvent::DebugLockFreeCam>(Keyboard, Released);
    EXPECT_TRUE(input.myFreeLocked);
    Raise<EngineInputEvent::NoClipToggle>(Keyboard, Pressed);
    EXPECT_TRUE(input.myNoClip);
    // A second press without a release between them still toggles, so the flag counts press events
    // and not key changes.
    Raise<EngineInputEvent::NoClipToggle>(Keyboard, Pressed);
    EXPECT_FALSE(input.myNoClip);
    Raise<EngineInputEvent::FreeCameraUp>(Keyboard, Pressed);
    Raise<EngineInputEvent::FreeCameraDown>(Keyboard, Pressed);
    Raise<EngineInputEvent::FreeCameraRightMouseClick>(Mouse, Pressed);
    EXPECT_TRUE(input.myUpHeld && input.myDownHeld && input.myRightMouseHeld);
    // Only one of the held keys is released, to show that each has its own flag.
    Raise<EngineInputEvent::FreeCameraDown>(Keyboard, Released);
    EXPECT_TRUE(input.myUpHeld);
    EXPECT_FALSE(input.myDownHeld);
}

// A camera actor with the controller and the orbit component following a player, as the level set-up
// leaves it.
struct Rig
{
    Rig()
    {
        player.transform.SetPosition({100.0f, 0.0f, 100.0f});
        camera.EmplaceComponent<CameraComponent>(57.3f, 1.0f, 350000.0f, 640u, 360u);
        controller = camera.AddComponent<CameraControllerComponent>();
        orbit = camera.AddComponent<CameraOrbitComponent>();
        camera.AddComponent<CameraCinematicComponent>();
        orbit->SetTargetOffset({0.0f, 190.0f, 0.0f});
        orbit->SetFollowTarget(&player);
        orbit->ResetPitch();
        controller->SetMode(CameraMode::Orbit);
    }
    // Repeats the offset given to the orbit component in the constructor; change both together or
    // the distance checks fail.
    Vec3 Target() const { return player.transform.GetPosition() + Vec3{0.0f, 190.0f, 0.0f}; }

    // The player is declared before the camera so that it is destroyed after it: the orbit
    // component keeps a pointer to the player.
    Actor player;
    Actor camera;
    CameraControllerComponent* controller = nullptr;
    CameraOrbitComponent* orbit = nullptr;
};

TEST(CameraController, OrbitModeRunsTheOrbitCameraAndFreeModeLeavesItAlone)
{
    Rig rig;
    rig.camera.Update(1.0f / 60.0f);
    EXPECT_NEAR((rig.Target() - rig.camera.transform.GetPosition()).Length(), 800.0f, 0.5f);
    // The reset pitch is a fifth of the maximum, and looking down makes forward.y negative: a
    // maximum of 65 degrees gives 13 degrees and about -0.225. Reading the maximum from the
    // component keeps the check right for other tuning values.
    EXPECT_NEAR(rig.camera.transform.GetForward().y, -std::sin(0.2f * rig.orbit->myMaxPitchRadians), 1e-4f);

    // The no-clip orbit follows at once and still looks at the target.
    Raise<EngineInputEvent::NoClipToggle>(Keyboard, Pressed);
    rig.player.transform.SetPosition({400.0f, 50.0f, 100.0f});
    rig.camera.Update(1.0f / 60.0f);
    // Exact equality is meant: easing over a single 60th of a second would leave the point short
    // of the player.
    EXPECT_EQ(rig.orbit->myFollowPoint, rig.player.transform.GetPosition());

    rig.controller->SetMode(CameraMode::Free);
    const auto before = rig.camera.transform;
    rig.player.transform.SetPosition({-900.0f, 0.0f, 0.0f});
    // No-clip is still on, so this also shows that the mode decides whether the orbit runs, not
    // the flag. No move or look input was raised, so the free camera has no reason to move either.
    rig.camera.Update(1.0f / 60.0f);
    EXPECT_EQ(rig.camera.transform, before);
}

// A cinematic: an empty list changes nothing; a list switches to Cinematic, and once the cinematic is over
// the camera blends back to the orbit camera over two seconds, making the player active again.
TEST(CameraController, CinematicEndsWithTheBlendBackToOrbit)
{
    Rig rig;
    Kiv::Event::Dispatch(GameEvent::CameraEvent{});
    EXPECT_EQ(rig.controller->GetMode(), CameraMode::Orbit);

    // Made inactive first, so that the blend's reactivation can be seen.
    rig.player.SetActive(false);
    GameEvent::CameraEvent event;
    event.myKeyframes.resize(2);
    // The last key's time is the length of the path: two updates of 0.5 s reach it exactly, as 0.5
    // has no rounding error in a float.
    event.myKeyframes[1].myTime = 1.0f;
    Kiv::Event::Dispatch(event);
    EXPECT_EQ(rig.controller->GetMode(), CameraMode::Cinematic);
    rig.camera.transform.SetPosition({-5000.0f, 3000.0f, 2000.0f});

    rig.camera.Update(0.5f);
    EXPECT_FALSE(rig.controller->IsBlendingBack()) << "half way through the path";
    EXPECT_FALSE(rig.player.IsActive());
    rig.camera.Update(0.5f);
    EXPECT_TRUE(rig.controller->IsBlendingBack()) << "the path is over: the blend began";
    EXPECT_TRUE(rig.player.IsActive());
    // The toggle leaves a cinematic alone.
    Raise<EngineInputEvent::DebugToggleFreeCam>(Keyboard, Pressed);
    EXPECT_EQ(rig.controller->GetMode(), CameraMode::Cinematic);
    // The blend's first half second ran in the frame that began it; 1.5 s remain.
    for (int step = 0; step < 2; ++step)
    {
        rig.camera.Update(0.5f);
    }
    // 0.5 + 2 x 0.5 = 1.5 s of the blend's 2 s have run; the next update completes it and hands
    // the mode back.
    EXPECT_EQ(rig.controller->GetMode(), CameraMode::Cinematic);
    rig.camera.Update(0.5f);
    EXPECT_EQ(rig.controller->GetMode(), CameraMode::Orbit);
    EXPECT_FALSE(rig.controller->IsBlendingBack());
    EXPECT_NEAR((rig.Target() - rig.camera.transform.GetPosition()).Length(), 800.0f, 0.5f);
}

TEST(CameraController, ACinematicWithoutAnOrbitCameraNeverEnds)
{
    Actor camera;
    auto* controller = camera.AddComponent<CameraControllerComponent>();
    camera.AddComponent<CameraCinematicComponent>();
    GameEvent::CameraEvent event;
    event.myKeyframes.resize(2);
    event.myKeyframes[1].myTime = 1.0f;
    Kiv::Event::Dispatch(event);
    for (int step = 0; step < 10; ++step)
    {
        // Ten steps make 5 s, well past the 1 s path and the 2 s a blend would take.
        camera.Update(0.5f);
    }
    // The path being finished and the mode being left are separate: without an orbit component
    // there is nothing to blend back to, so the controller stays in Cinematic.
    EXPECT_TRUE(camera.GetComponent<CameraCinematicComponent>()->IsFinished());
    EXPECT_EQ(controller->GetMode(), CameraMode::Cinematic);
    EXPECT_FALSE(controller->IsBlendingBack());
}
}  // namespace
