#pragma once
#include <cstdint>

// The camera's modes: one camera behaviour runs per frame.
enum class CameraMode : std::uint8_t
{
    Orbit = 0,
    Free = 1,
    Cinematic = 4,
};

// What the camera controller collected from the camera input events, handed read-only to the camera
// behaviours each frame.
struct CameraInputState
{
    float myLookDelta[2] = {0.0f, 0.0f};  // latest look input (x, y)
    float myMoveInput[2] = {0.0f, 0.0f};  // latest free-camera move input (x, y)
    float myFreeSpeedFactor = 1.0f;
    bool myFreeLocked = false;  // the free camera does not translate
    bool myUpHeld = false;
    bool myDownHeld = false;
    bool myRightMouseHeld = false;  // the free camera turns with the look input
    bool myNoClip = false;          // orbit mode uses the no-clip orbit update
};
