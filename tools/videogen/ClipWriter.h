#pragma once
// Writes sample clips with FFmpeg's libraries: the clip pattern (or pictures the caller draws) as H.264
// (MPEG-4 part 2 when the H.264 encoder is missing) and a sine tone as AAC, in an MP4 file whose index comes
// first. Used by the build (the game's videos), the tests and the benchmark.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace ClipWriter
{

struct ClipDesc
{
    int width = 320;
    int height = 180;
    int framesPerSecond = 30;
    int frameCount = 30;
    bool withVideo = true;
    double toneHz = 440.0;  // 0: no sound track
    int sampleRate = 48000;
    int toneChannels = 2;
    bool detail = false;  // a moving texture over the pattern (see ClipPattern::ColourAt)
    int crf = 18;         // H.264 quality: lower is closer to the pattern
    // Draws picture `frameIndex` as tightly packed RGB bytes of width x height; empty: the clip pattern.
    std::function<void(std::vector<std::uint8_t>& rgb, int width, int height, int frameIndex)> picture;
};

// False with a message in `error` when the file cannot be written.
bool WriteClip(const std::filesystem::path& path, const ClipDesc& desc, std::string& error);

}  // namespace ClipWriter
