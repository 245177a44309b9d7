#pragma once
#include <any>
#include <cstdint>
#include <string>

#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Vector3.h"

// What reaching a key of a cinematic raises.
enum class CameraKeyframeEventKind : std::int32_t
{
    None = 0,
    PlayDialogue = 1,
    CrewmateWakeUp = 2,
    MoveCraters = 3,
};

// One key of a cinematic camera path. A whole path travels in GameEvent::CameraEvent; the cinematic camera
// plays it.
struct CameraKeyframe
{
    float myTime = 0.0f;  // seconds from the start of the path
    CommonUtilities::Vector3<float> myPosition;
    // Orientation (rows right, up, forward) used when no look-at applies.
    CommonUtilities::Matrix4x4<float> myRotation;
    float myFov = 90.0f;        // degrees; playback does not apply it
    bool myUsePosition = true;  // false: keep the position the camera had when the step began
    bool myUseLookAt = false;
    CommonUtilities::Vector3<float> myLookAtPoint;
    bool myCurved = false;  // quadratic Bezier to the next key when both are curved
    bool myUseControlPoint = false;
    CommonUtilities::Vector3<float> myControlPoint;
    bool myPauseHere = false;  // hold here until resumed
    std::string myName;
    bool myHasEvent = false;
    std::int32_t myEventKind = static_cast<std::int32_t>(CameraKeyframeEventKind::None);
    std::any myEventPayload;  // the crewmate id (std::uint16_t) for a wake-up
    float myShakeTrauma = 0.0f;
    float myShakeDuration = 0.0f;  // seconds of continued shake after the key
    bool mySmooth = true;          // Catmull-Rom through smooth keys of paths of four keys or more
};
