/*
 * Turns camera input events into stored state and, on each update, hands that state to the camera
 * behaviour of the current mode. The event handlers change only myInput and myMode, except that a
 * camera event also loads and starts the cinematic. The behaviours are components of the same
 * owner, looked up by type at each use, so one that is absent is skipped. Orbit and free mode run
 * until something switches them, while a finished cinematic goes through a blend that ends in
 * orbit mode.
 */
#include "game/gameplay/camera/CameraControllerComponent.h"

#include "engine/world/Actor.h"
#include "game/gameplay/camera/CameraAssistComponent.h"
#include "game/gameplay/camera/CameraCinematicComponent.h"
#include "game/gameplay/camera/CameraFreeComponent.h"
#include "game/gameplay/camera/CameraOrbitComponent.h"

namespace
{
// Compared with an input value's device, while the two constants below are compared with its
// state, so the equal values of Gamepad and Released never clash.
constexpr std::uint8_t Gamepad = 2;
constexpr std::uint8_t Pressed = 1;
constexpr std::uint8_t Released = 2;

// A held key: pressed sets, released clears, an axis value leaves it.
void Hold(bool& held, const Kiv::InputValue& value)
{
    if (value.state == Pressed)
    {
        held = true;
    }
    else if (value.state == Released)
    {
        held = false;
    }
}
}  // namespace

CameraControllerComponent::CameraControllerComponent(Actor* owner) : Component(owner)
{
    Subscribe<EngineInputEvent::DebugToggleFreeCam>(this, &CameraControllerComponent::OnDebugToggleFreeCam);
    // The four free-camera speeds: a quarter, a half, three quarters and the whole speed.
    Subscribe<EngineInputEvent::DebugChangeFreeCamSpeed1>(
        [this](const EngineInputEvent::DebugChangeFreeCamSpeed1& event)
        {
            if (event.value.state == Pressed)
            {
                // With the free camera's default mySpeed of 800 this gives 200 units per second.
                // The factor holds until another of the four speed events arrives, whatever the
                // mode.
                myInput.myFreeSpeedFactor = 0.25f;
            }
        });
    Subscribe<EngineInputEvent::DebugChangeFreeCamSpeed2>(
        [this](const EngineInputEvent::DebugChangeFreeCamSpeed2& event)
        {
            if (event.value.state == Pressed)
            {
                myInput.myFreeSpeedFactor = 0.5f;
            }
        });
    Subscribe<EngineInputEvent::DebugChangeFreeCamSpeed3>(
        [this](const EngineInputEvent::DebugChangeFreeCamSpeed3& event)
        {
            if (event.value.state == Pressed)
            {
                myInput.myFreeSpeedFactor = 0.75f;
            }
        });
    Subscribe<EngineInputEvent::DebugChangeFreeCamSpeed4>(
        [this](const EngineInputEvent::DebugChangeFreeCamSpeed4& event)
        {
            if (event.value.state == Pressed)
            {
                myInput.myFreeSpeedFactor = 1.0f;
            }
        });
    Subscribe<EngineInputEvent::DebugLockFreeCam>(this, &CameraControllerComponent::OnDebugLockFreeCam);
    Subscribe<EngineInputEvent::OrbitCamera>(this, &CameraControllerComponent::OnOrbitCamera);
    Subscribe<EngineInputEvent::MoveCamera>(this, &CameraControllerComponent::OnMoveCamera);
    Subscribe<EngineInputEvent::FreeCameraUp>(this, &CameraControllerComponent::OnFreeCameraUp);
    Subscribe<EngineInputEvent::FreeCameraDown>(this, &CameraControllerComponent::OnFreeCameraDown);
    Subscribe<EngineInputEvent::FreeCameraRightMouseClick>(
        this, &CameraControllerComponent::OnFreeCameraRightMouseClick);
    Subscribe<EngineInputEvent::NoClipToggle>(this, &CameraControllerComponent::OnNoClipToggle);
    Subscribe<GameEvent::CameraEvent>(this, &CameraControllerComponent::OnCameraEvent);
}

CameraControllerComponent::~CameraControllerComponent()
{
    // Before the members go: a dispatch on another thread may be running one of the listeners.
    EndSubscriptions();
}

void CameraControllerComponent::OnDebugToggleFreeCam(const EngineInputEvent::DebugToggleFreeCam& event)
{
    // Acting on the press alone keeps one keystroke from toggling twice, once going down and once
    // coming up.
    if (event.value.state != Pressed)
    {
        return;
    }
    // Cinematic mode matches neither branch, so the key cannot cut short a running path or the
    // blend back after it.
    if (myMode == CameraMode::Orbit)
    {
        myMode = CameraMode::Free;
    }
    else if (myMode == CameraMode::Free)
    {
        myMode = CameraMode::Orbit;
    }
}

void CameraControllerComponent::OnDebugLockFreeCam(const EngineInputEvent::DebugLockFreeCam& event)
{
    if (event.value.state == Pressed)
    {
        myInput.myFreeLocked = !myInput.myFreeLocked;
    }
}

void CameraControllerComponent::OnOrbitCamera(const EngineInputEvent::OrbitCamera& event)
{
    // Each event replaces the look input; the input service sends a zero value once the mouse rests.
    if (event.value.device == Gamepad)
    {
        // Both axes are negated and scaled for a gamepad, while other devices pass through
        // unchanged: at the default scale of 20, a stick at 0.5 gives -10.
        myInput.myLookDelta[0] = -event.value.x * myGamepadLookScale;
        myInput.myLookDelta[1] = -event.value.y * myGamepadLookScale;
    }
    else
    {
        myInput.myLookDelta[0] = event.value.x;
        myInput.myLookDelta[1] = event.value.y;
    }
}

void CameraControllerComponent::OnMoveCamera(const EngineInputEvent::MoveCamera& event)
{
    // The value stays in force between events, so the free camera keeps moving until an event
    // brings zero.
    myInput.myMoveInput[0] = event.value.x;
    myInput.myMoveInput[1] = event.value.y;
}

void CameraControllerComponent::OnFreeCameraUp(const EngineInputEvent::FreeCameraUp& event)
{
    Hold(myInput.myUpHeld, event.value);
}

void CameraControllerComponent::OnFreeCameraDown(const EngineInputEvent::FreeCameraDown& event)
{
    Hold(myInput.myDownHeld, event.value);
}

void CameraControllerComponent::OnFreeCameraRightMouseClick(
    const EngineInputEvent::FreeCameraRightMouseClick& event)
{
    Hold(myInput.myRightMouseHeld, event.value);
}

void CameraControllerComponent::OnNoClipToggle(const EngineInputEvent::NoClipToggle& event)
{
    if (event.value.state == Pressed)
    {
        myInput.myNoClip = !myInput.myNoClip;
    }
}

void CameraControllerComponent::OnCameraEvent(const GameEvent::CameraEvent& event)
{
    // An event without keys is dropped before the mode changes, so the camera that is running
    // carries on.
    if (event.myKeyframes.empty())
    {
        return;
    }
    myMode = CameraMode::Cinematic;
    if (auto* cinematic = owner->GetComponent<CameraCinematicComponent>())
    {
        // The new path goes in first and Start comes last, so playback begins with the keys and
        // the captured start pose already in place.
        cinematic->SetKeyframes(event.myKeyframes);
        cinematic->CaptureStartPose();
        cinematic->Start();
    }
}

void CameraControllerComponent::Update(float deltaSeconds)
{
    switch (myMode)
    {
        case CameraMode::Orbit:
            if (auto* orbit = owner->GetComponent<CameraOrbitComponent>())
            {
                // No-clip picks another update of the same orbit component rather than another
                // mode, so the assist below runs after either one.
                if (myInput.myNoClip)
                {
                    orbit->UpdateNoClip(deltaSeconds, myInput);
                }
                else
                {
                    orbit->UpdateOrbit(deltaSeconds, myInput);
                }
            }
            if (auto* assist = owner->GetComponent<CameraAssistComponent>())
            {
                assist->Update(deltaSeconds, myInput);
            }
            break;
        case CameraMode::Free:
            if (auto* free = owner->GetComponent<CameraFreeComponent>())
            {
                free->Update(deltaSeconds, myInput);
            }
            break;
        case CameraMode::Cinematic:
            UpdateCinematic(deltaSeconds);
            break;
    }
}

// Runs two phases under the one Cinematic mode, told apart by myBlendingBack: first the path
// plays, then the orbit camera blends back. The cinematic is stepped in both phases.
void CameraControllerComponent::UpdateCinematic(float deltaSeconds)
{
    auto* orbit = owner->GetComponent<CameraOrbitComponent>();
    auto* assist = owner->GetComponent<CameraAssistComponent>();
    if (auto* cinematic = owner->GetComponent<CameraCinematicComponent>())
    {
        cinematic->Step(deltaSeconds);
        if (assist != nullptr)
        {
            assist->Update(deltaSeconds, myInput);
        }
        // Testing the flag makes the handover happen once per cinematic; otherwise a path that
        // still reports being finished would restart the blend on every update.
        if (cinematic->IsFinished() && !myBlendingBack && orbit != nullptr)
        {
            if (assist != nullptr)
            {
                assist->SetEnabled(true);
            }
            // Has to come before the first UpdateBlendBack, which follows further down in this
            // same update with the full time step.
            orbit->BeginBlendBack();
            myBlendingBack = true;
        }
    }
    if (!myBlendingBack)
    {
        return;
    }
    if (orbit != nullptr)
    {
        orbit->UpdateBlendBack(deltaSeconds, myInput);
        // The mode is kept while the timer is short of the blend time, and equality counts as
        // done: with a blend time of 1.5, a timer of 1.4 returns here and 1.5 goes on.
        if (orbit->myBlendTimer < orbit->myBlendTime)
        {
            return;
        }
    }
    // Cleared together with the mode, since a flag left set would send the next cinematic straight
    // into the blend. The normal orbit update takes over from the next update on.
    myBlendingBack = false;
    myMode = CameraMode::Orbit;
}
