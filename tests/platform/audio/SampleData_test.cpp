#include "platform/audio/SampleData.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "AudioTestFiles.h"

using namespace Kiv::Platform::Audio;
using Kiv::Tests::TempFolder;

namespace
{
// A WAV file cut short (a download or copy that stopped half-way) still plays: its header promises more
// frames than the file holds, and the decoder gives the frames that are there.
TEST(SampleDataTest, AWaveCutShortDecodesTheFramesItHolds)
{
    TempFolder folder;
    constexpr int Rate = 22050;
    Kiv::Tests::WriteTone(folder / "whole.wav", 0.2, 440.0, 1, Rate);
    std::ifstream whole(folder / "whole.wav", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
    constexpr std::size_t HeaderBytes = 44;  // RIFF, "fmt " and "data" headers of a plain 16-bit WAV
    ASSERT_GT(bytes.size(), 2 * HeaderBytes);
    const std::size_t cut = bytes.size() / 2;
    std::ofstream(folder / "cut.wav", std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(cut));

    SampleData full;
    ASSERT_EQ(SampleData::Decode(folder / "whole.wav", full), Result::Ok);
    EXPECT_EQ(full.FrameCount(), (bytes.size() - HeaderBytes) / 2);
    SampleData half;
    std::string error;
    ASSERT_EQ(SampleData::Decode(folder / "cut.wav", half, &error), Result::Ok) << error;
    EXPECT_EQ(half.channels, 1);
    EXPECT_EQ(half.sampleRate, Rate);
    EXPECT_EQ(half.FrameCount(), (cut - HeaderBytes) / 2);
    // The frames it holds are the whole file's first ones.
    for (std::size_t i = 0; i < half.samples.size(); ++i)
    {
        ASSERT_EQ(half.samples[i], full.samples[i]) << "sample " << i;
    }
}

// A refusal says why in the decoder's words.
TEST(SampleDataTest, ARefusalSaysWhy)
{
    TempFolder folder;
    Kiv::Tests::WriteText(folder / "text.wav", "RIFF but nothing that follows is a wave");
    Kiv::Tests::WriteTone(folder / "empty.wav", 0.0, 440.0);
    struct Case
    {
        const char* file;
        Result result;
    };
    for (const Case& c : {Case{"absent.wav", Result::FileNotFound}, Case{"text.wav", Result::SoundDecode},
                          Case{"empty.wav", Result::SoundDecode}})
    {
        SampleData data;
        std::string error;
        EXPECT_EQ(SampleData::Decode(folder / c.file, data, &error), c.result) << c.file;
        EXPECT_FALSE(error.empty()) << c.file;
        EXPECT_TRUE(data.samples.empty()) << c.file;
    }
}
}  // namespace
