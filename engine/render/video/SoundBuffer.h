#pragma once
#include <cstdint>
#include <vector>

// One piece of a video's sound after conversion: interleaved PCM of `channels` channels at `sampleRate`,
// `bytesPerSample` bytes per sample; the first `byteCount` bytes of `data` are valid.
struct SoundBuffer
{
    std::int16_t channels = 0;
    std::int32_t sampleRate = 0;
    std::int32_t bytesPerSample = 0;
    std::vector<std::uint8_t> data;
    std::int32_t byteCount = 0;
};
