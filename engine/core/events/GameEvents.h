#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/math/Matrix4x4.h"

struct CameraKeyframe;  // one key of a cinematic camera path (gameplay)

// Game flow, cinematics, crewmates and progress.
namespace GameEvent
{
// The value of "no level" wherever a level index may be absent.
inline constexpr std::int32_t NoLevel = 9999999;

// An actor's transform as actors hold it: the matrix (rows right, up, forward, position), then the scale.
struct ActorTransformRecord
{
    CommonUtilities::Matrix4x4f myMatrix;
    float myScale[3] = {0.0f, 0.0f, 0.0f};
};

struct CameraEvent
{
    std::vector<CameraKeyframe> myKeyframes;
};
struct CameraEventResume
{
    std::string myName;
};
struct CameraKeyframeEvent
{
    std::int32_t myEventKind = 0;
    float myTime = 0.0f;
    std::int32_t myReserved = 0;
};
struct CinematicPlayerTransform
{
    ActorTransformRecord myTransform;
};
struct CrewmateFlyAway
{
};
struct CrewmateFrameEventDialogue
{
};
struct CrewmateWakeUp
{
    std::uint16_t myCrewmateIndex = 0;
};
struct GameWon
{
};
struct LoadLevelComplete
{
};
struct MoveCraters
{
};
struct MoveShipCrewmate
{
};
struct PlayDialogue
{
};
struct PlayerGainGlideAbility
{
};
struct RequestBeginLoadLevel
{
    std::int32_t myTargetLevel = 0;
    std::int32_t myPreviousLevel = NoLevel;
    bool myFromInterface = false;
};
struct SetShipUIVisibility
{
    bool myVisible = false;
};
struct StartGame
{
};
struct UpdateCollectibleProgress
{
    float myProgress = 0.0f;
};
struct UpdateCrewmateProgress
{
    float myProgress = 0.0f;
};
struct UpdateMouseSensitivity
{
    float mySensitivity = 0.0f;
};
}  // namespace GameEvent
