#pragma once
// Clips written once per test process into a temporary folder (removed at exit), and checks of the
// pictures the video code wrote into texture memory.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "ClipPattern.h"
#include "ClipWriter.h"

namespace VideoTest
{

// 320 x 180 at 30 pictures per second, 30 pictures, a 440 Hz stereo tone at 48 kHz.
constexpr int SmallWidth = 320;
constexpr int SmallHeight = 180;
constexpr int SmallFrames = 30;
constexpr int SmallRate = 30;
ClipWriter::ClipDesc SmallDesc();

const std::filesystem::path& SmallClip();
// The small clip's picture without a sound track.
const std::filesystem::path& SilentClip();
// 1920 x 1080, two pictures, no sound.
const std::filesystem::path& FullHdClip();
// A sound track and no picture.
const std::filesystem::path& SoundOnlyClip();
// Bad files: the small clip cut inside its index and inside its picture data; a text file; an empty file;
// a path where nothing is.
const std::filesystem::path& IndexCutClip();
const std::filesystem::path& DataCutClip();
const std::filesystem::path& TextFile();
const std::filesystem::path& EmptyFile();
std::filesystem::path MissingFile();

// A clip of the given description in the temporary folder, written at the first request for the name.
const std::filesystem::path& Clip(const char* name, const ClipWriter::ClipDesc& desc);

// Texture memory: width x height RGBA texels, rows `pitch` bytes apart.
struct Texels
{
    std::vector<std::uint8_t> bytes;
    int width = 0;
    int height = 0;
    std::size_t pitch = 0;

    ClipPattern::Rgb At(int x, int y) const;
    std::uint8_t AlphaAt(int x, int y) const;
};

// The frame index the picture in the top-left video width x height texels spells.
int FrameIndex(const Texels& texels, int videoWidth, int videoHeight);

// True when the texels hold that frame of the pattern in their top-left video width x height corner
// (every probe within `tolerance` per channel, alpha 255) and every texel outside it is 0.
::testing::AssertionResult ShowsFrame(const Texels& texels, int videoWidth, int videoHeight, int frameIndex,
                                      int tolerance = 12);

}  // namespace VideoTest
