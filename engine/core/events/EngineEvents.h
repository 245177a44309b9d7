#pragma once
#include <cstdint>
#include <string>

class Actor;

// The engine's own events.
namespace Kiv::Event
{
// The new client size in pixels: raised once at start-up, for every SDL resize and by the engine's resize.
struct WindowResized
{
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// A video started (status 1) or reached its end (status 2).
struct VideoStatusEvent
{
    std::string videoName;
    std::int32_t status = 0;
};

// An animation passed one of its frame events.
struct AnimationEvent
{
    Actor* actor = nullptr;
    std::string eventName;
};
}  // namespace Kiv::Event
