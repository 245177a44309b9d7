#pragma once
#include <cstdint>
#include <string>

// A named event raised when clip playback reaches a frame. FrameIndex indexes the clip's frames.
struct FrameEvent
{
    std::uint32_t FrameIndex = 0;
    std::string Name;
};
