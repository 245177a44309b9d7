#pragma once
#include "engine/world/Component.h"

class PlayerStateComponent;
struct CameraInputState;

// Steers the orbit camera from the player's state (a vertical hold after a take-off, a lower look and a
// heading follow while gliding, a heading follow and a held yaw while charging) and shakes the camera by
// its trauma. The camera controller runs it in orbit and cinematic modes.
class CameraAssistComponent : public Component
{
public:
    using Component::Update;  // the frame update stays callable beside the camera rig's one below
    explicit CameraAssistComponent(Actor* owner);
    ~CameraAssistComponent() override;

    void SetPlayerState(PlayerStateComponent* state) { myPlayerState = state; }
    void SetEnabled(bool enabled) { myEnabled = enabled; }
    bool IsEnabled() const { return myEnabled; }
    // Trauma stays within 0 to 1; the shake grows with its square.
    void AddTrauma(float amount);
    void Update(float deltaSeconds, const CameraInputState& input);
    void UpdateShake(float deltaSeconds);

    PlayerStateComponent* myPlayerState = nullptr;
    bool myEnabled = false;
    float myHeightBand = 200.0f;
    float myTakeoffHeight = 0.0f;
    bool myHeightLockActive = false;
    float myTrauma = 0.0f;
    float myTraumaDecay = 1.5f;      // per second
    float myShakeFrequency = 20.0f;  // noise time per second
    float myMaxShakePitch = 2.0f;    // degrees
    float myMaxShakeYaw = 2.0f;      // degrees
    float myShakeTime = 0.0f;
};
