#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/event/SafeListener.h"
#include "engine/core/events/GameEvents.h"
#include "engine/world/Component.h"
#include "game/gameplay/camera/CameraKeyframe.h"

// Plays a scripted camera path of keyframes on the camera actor: moves and turns the camera, raises the keys'
// gameplay events, adds their shake to the camera assist, and holds at pause keys until resumed. The camera
// controller starts it on a camera event and steps it each frame until it has finished.
class CameraCinematicComponent : public Component, private Kiv::SafeListener
{
public:
    explicit CameraCinematicComponent(Actor* owner);
    ~CameraCinematicComponent() override;

    // Takes a copy of the list sorted by time and rewinds.
    void SetKeyframes(const std::vector<CameraKeyframe>& keyframes);
    // The first key starts where the camera stands now.
    void CaptureStartPose();
    void Start();
    void Step(float deltaSeconds);
    bool IsFinished() const { return myFinished; }

    std::vector<CameraKeyframe> myKeyframes;
    float myTime = 0.0f;
    bool myPlaying = false;
    bool myFinished = false;
    bool myPaused = false;
    std::int32_t myPausedKey = -1;
    std::string myResumeName;
    float myDuration = 0.0f;
    std::vector<bool> myEventFired;
    float myShakeEndTime = -1.0f;
    float myShakeRate = 0.0f;

private:
    void OnCameraEventResume(const GameEvent::CameraEventResume& event);
    void Advance(float previousTime);
    void AdvanceSingleKey();
    void RaiseKeyEvent(std::size_t index);
    void Finish();
};
