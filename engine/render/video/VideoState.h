#pragma once
#include <cstdint>

// Where a video is in its playback.
enum class VideoState : std::int32_t
{
    Idle = 0,
    Playing = 1,
    Finished = 2,
};
