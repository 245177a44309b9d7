#pragma once
#include "engine/core/event/SafeListener.h"
#include "engine/core/events/EngineInputEvents.h"
#include "engine/core/events/GameEvents.h"
#include "engine/world/Component.h"
#include "game/gameplay/camera/CameraInputState.h"

// The camera's mode switch: collects the camera input, holds the mode and runs exactly one camera behaviour
// per update (the orbit camera with its assist, the free camera, or a cinematic followed by the blend back
// to the orbit camera). It sits first on the level's camera actor.
class CameraControllerComponent : public Component, private Kiv::SafeListener
{
public:
    // Gamepad look input is scaled by this.
    static constexpr float GamepadLookScale = 20.0f;

    explicit CameraControllerComponent(Actor* owner);
    ~CameraControllerComponent() override;

    void Update(float deltaSeconds) override;

    CameraMode GetMode() const { return myMode; }
    void SetMode(CameraMode mode) { myMode = mode; }
    const CameraInputState& GetInputState() const { return myInput; }
    bool IsBlendingBack() const { return myBlendingBack; }

private:
    void OnDebugToggleFreeCam(const EngineInputEvent::DebugToggleFreeCam& event);
    void OnDebugLockFreeCam(const EngineInputEvent::DebugLockFreeCam& event);
    void OnOrbitCamera(const EngineInputEvent::OrbitCamera& event);
    void OnMoveCamera(const EngineInputEvent::MoveCamera& event);
    void OnFreeCameraUp(const EngineInputEvent::FreeCameraUp& event);
    void OnFreeCameraDown(const EngineInputEvent::FreeCameraDown& event);
    void OnFreeCameraRightMouseClick(const EngineInputEvent::FreeCameraRightMouseClick& event);
    void OnNoClipToggle(const EngineInputEvent::NoClipToggle& event);
    void OnCameraEvent(const GameEvent::CameraEvent& event);
    void UpdateCinematic(float deltaSeconds);

    CameraMode myMode = CameraMode::Free;
    CameraInputState myInput;
    float myGamepadLookScale = GamepadLookScale;
    bool myBlendingBack = false;
};
