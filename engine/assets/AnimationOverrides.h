#pragma once
#include <cstdint>

// Playback speed and frame window applied while a clip is imported. Each value counts only when its flag
// is set.
struct AnimationOverrides
{
    bool HasAnimationSpeed = false;
    float AnimationSpeed = 1.0f;
    bool HasStartingFrame = false;
    std::uint32_t StartingFrame = 0;  // first imported frame kept
    bool HasEndingFrame = false;
    std::uint32_t EndingFrame = 0;  // last imported frame kept
};
