#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/audio/AudioResult.h"

namespace Kiv::Platform::Audio
{
// A decoded sound: interleaved signed 16-bit frames.
struct SampleData
{
    int channels = 0;
    int sampleRate = 0;
    std::vector<std::int16_t> samples;

    std::size_t FrameCount() const { return channels > 0 ? samples.size() / channels : 0; }
    double Seconds() const { return sampleRate > 0 ? double(FrameCount()) / sampleRate : 0.0; }

    // The largest sound file read: ten minutes of 48 kHz stereo sound in 32-bit floats is 220 MiB (the
    // largest staged sound, a music track, is 504 KB).
    static constexpr std::uint64_t MaxFileBytes = std::uint64_t{256} << 20;

    // Decodes a sound file (any format libsndfile reads; one or two channels), when it is a regular file of
    // at most MaxFileBytes. `error`, when given, receives the reason of a refusal in the decoder's words. A
    // file whose data ends before its header says decodes to the frames it holds.
    static Result Decode(const std::filesystem::path& file, SampleData& out, std::string* error = nullptr);
};
}  // namespace Kiv::Platform::Audio
