#pragma once
#include <cstdint>

// Values travelling between the interface and the game.
namespace RiveEvent
{
struct REnableCursorAction
{
    bool myValue = false;
};
// Carries the new pause value: true pauses, false resumes.
struct RSetPause
{
    bool myValue = false;
};
struct RStopEngine
{
    bool myValue = false;
};
struct RTransitionOver
{
    bool myValue = false;
};
struct SetCircleTransition
{
    bool myValue = false;
};
struct SetCollectedCollectibles
{
    std::uint16_t myCount = 0;
};
struct SetCollectedCrewmates
{
    std::uint16_t myCount = 0;
};
struct SetTotalCollectibles
{
    std::uint16_t myCount = 0;
};
struct SetTotalCrewmates
{
    std::uint16_t myCount = 0;
};
}  // namespace RiveEvent
