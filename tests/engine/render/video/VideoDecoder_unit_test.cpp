// The decoder on generated clips: opening and its failure results, every picture in order with the
// drained tail, the picture copy into texture memory, seeking, frame rate and progress.
#include "engine/render/video/VideoDecoder.h"

#include <gtest/gtest.h>

extern "C"
{
#include <libavformat/avformat.h>
}

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "VideoTestClips.h"
#include "engine/render/video/WaveOutRing.h"
#include "platform/gpu/GpuTypes.h"
#include "tests/support/PipeWatch.h"

namespace
{
using VideoTest::Texels;

// Texture memory with a pitch wider than its rows; the padding is pre-filled so stray writes show.
Texels MakeTexels(int width, int height, std::size_t padding = 16)
{
    Texels texels;
    texels.width = width;
    texels.height = height;
    texels.pitch = static_cast<std::size_t>(width) * 4 + padding;
    texels.bytes.assign(texels.pitch * static_cast<std::size_t>(height), 0xAB);
    return texels;
}

Kiv::Gpu::MappedSubresource Map(Texels& texels)
{
    Kiv::Gpu::MappedSubresource mapped;
    mapped.data = texels.bytes.data();
    mapped.rowPitch = static_cast<std::uint32_t>(texels.pitch);
    mapped.depthPitch = static_cast<std::uint32_t>(texels.bytes.size());
    return mapped;
}

// The picture count of the file's first video stream as the container states it.
std::int64_t StreamFrameCount(const std::filesystem::path& path)
{
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
    {
        return -1;
    }
    std::int64_t count = -1;
    if (avformat_find_stream_info(format, nullptr) >= 0)
    {
        const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        count = index >= 0 ? format->streams[index]->nb_frames : -1;
    }
    avformat_close_input(&format);
    return count;
}

// A picture wider than the decoder takes (one more macroblock than 4096).
const std::filesystem::path& WideClip()
{
    ClipWriter::ClipDesc desc;
    desc.width = VideoDecoder::MaxPictureSide + 16;
    desc.height = 16;
    desc.frameCount = 1;
    desc.toneHz = 0.0;
    return VideoTest::Clip("wide.mp4", desc);
}

TEST(VideoDecoder, OpenReportsWhyAFileCannotBeUsed)
{
    struct Case
    {
        const char* name;
        std::filesystem::path path;
        bool withSound;
        int result;
    };
    const std::vector<Case> cases = {
        {"clip", VideoTest::SmallClip(), false, VideoDecoder::OpenOk},
        {"clip with sound", VideoTest::SmallClip(), true, VideoDecoder::OpenOk},
        {"sound only", VideoTest::SoundOnlyClip(), false, VideoDecoder::OpenOk},
        {"missing", VideoTest::MissingFile(), false, VideoDecoder::OpenNotFound},
        {"folder", VideoTest::MissingFile().parent_path(), false, VideoDecoder::OpenNotFound},
        {"text", VideoTest::TextFile(), false, VideoDecoder::OpenNotFound},
        {"empty", VideoTest::EmptyFile(), false, VideoDecoder::OpenNotFound},
        {"cut in its index", VideoTest::IndexCutClip(), true, VideoDecoder::OpenUnusable},
        {"picture too wide", WideClip(), false, VideoDecoder::OpenUnusable},
    };
    for (const Case& c : cases)
    {
        VideoDecoder decoder;
        EXPECT_EQ(decoder.Open(c.path, c.withSound), c.result) << c.name;
        if (c.result != VideoDecoder::OpenOk)
        {
            // Nothing is left open: no picture, no rate, no progress, the end at once.
            EXPECT_EQ(decoder.DecodeNextFrame(), -1) << c.name;
            EXPECT_EQ(decoder.GetFrameRate(), 0.0) << c.name;
            EXPECT_EQ(decoder.GetProgress(), 0.0f) << c.name;
        }
    }
}

TEST(VideoDecoder, EveryPictureComesOutInOrderIncludingTheDecodersTail)
{
    // The clip's pictures use B-frames, so the decoder holds pictures back until the file ends.
    ASSERT_EQ(StreamFrameCount(VideoTest::SmallClip()), VideoTest::SmallFrames);
    VideoDecoder decoder;
    ASSERT_EQ(decoder.Open(VideoTest::SmallClip(), false), VideoDecoder::OpenOk);
    Texels texels = MakeTexels(512, 256);
    const Kiv::Gpu::MappedSubresource mapped = Map(texels);
    std::vector<int> indices;
    while (decoder.DecodeNextFrame() == 0)
    {
        ASSERT_TRUE(decoder.CopyFrame(&mapped, texels.width, texels.height));
        indices.push_back(VideoTest::FrameIndex(texels, VideoTest::SmallWidth, VideoTest::SmallHeight));
        ASSERT_LT(indices.size(), 100u);
    }
    ASSERT_EQ(indices.size(), static_cast<std::size_t>(VideoTest::SmallFrames));
    for (int i = 0; i < VideoTest::SmallFrames; ++i)
    {
        EXPECT_EQ(indices[static_cast<std::size_t>(i)], i);
    }
    // The end stays the end until a seek.
    EXPECT_EQ(decoder.DecodeNextFrame(), -1);
    EXPECT_EQ(decoder.DecodeNextFrame(), -1);
    decoder.Seek();
    EXPECT_EQ(decoder.GetProgress(), 0.0f);
    ASSERT_EQ(decoder.DecodeNextFrame(), 0);
    ASSERT_TRUE(decoder.CopyFrame(&mapped, texels.width, texels.height));
    EXPECT_EQ(VideoTest::FrameIndex(texels, VideoTest::SmallWidth, VideoTest::SmallHeight), 0);
}

TEST(VideoDecoder, CopyFrameWritesRgbaTexelsAndZeroesTheRest)
{
    VideoDecoder decoder;
    ASSERT_EQ(decoder.Open(VideoTest::SmallClip(), false), VideoDecoder::OpenOk);
    ASSERT_TRUE(decoder.DecodeFirstFrame());
    EXPECT_EQ(decoder.GetPictureWidth(), VideoTest::SmallWidth);
    EXPECT_EQ(decoder.GetPictureHeight(), VideoTest::SmallHeight);

    Texels texels = MakeTexels(512, 256);
    Kiv::Gpu::MappedSubresource mapped = Map(texels);
    ASSERT_TRUE(decoder.CopyFrame(&mapped, texels.width, texels.height));
    EXPECT_TRUE(VideoTest::ShowsFrame(texels, VideoTest::SmallWidth, VideoTest::SmallHeight, 0));
    // Bytes R, G, B, 255 in memory: the red bar (sixth) reads red, the blue one (seventh) blue.
    const ClipPattern::Rgb red = texels.At(VideoTest::SmallWidth * 11 / 16, 20);
    const ClipPattern::Rgb blue = texels.At(VideoTest::SmallWidth * 13 / 16, 20);
    EXPECT_GT(red.r, 240);
    EXPECT_LT(red.b, 16);
    EXPECT_GT(blue.b, 240);
    EXPECT_LT(blue.r, 16);
    // The pitch's padding beyond the texture's rows is not touched.
    for (int y = 0; y < texels.height; ++y)
    {
        for (std::size_t i = static_cast<std::size_t>(texels.width) * 4; i < texels.pitch; ++i)
        {
            ASSERT_EQ(texels.bytes[static_cast<std::size_t>(y) * texels.pitch + i], 0xAB) << y;
        }
    }

    // A texture smaller than the picture takes its top-left corner and nothing beyond its own rows.
    Texels small = MakeTexels(64, 32, 0);
    Kiv::Gpu::MappedSubresource smallMap = Map(small);
    ASSERT_TRUE(decoder.CopyFrame(&smallMap, small.width, small.height));
    const ClipPattern::Rgb white = small.At(10, 10);
    EXPECT_GT(white.r + white.g + white.b, 3 * 240);
    EXPECT_EQ(small.AlphaAt(63, 31), 255);

    // Refused: no destination, no memory, rows that do not fit the pitch, an empty texture.
    Kiv::Gpu::MappedSubresource noData = mapped;
    noData.data = nullptr;
    Kiv::Gpu::MappedSubresource narrow = mapped;
    narrow.rowPitch = 100;
    EXPECT_FALSE(decoder.CopyFrame(nullptr, texels.width, texels.height));
    EXPECT_FALSE(decoder.CopyFrame(&noData, texels.width, texels.height));
    EXPECT_FALSE(decoder.CopyFrame(&narrow, texels.width, texels.height));
    EXPECT_FALSE(decoder.CopyFrame(&mapped, 0, texels.height));
    // And without a picture converter: a decoder that never opened.
    VideoDecoder unopened;
    EXPECT_FALSE(unopened.CopyFrame(&mapped, texels.width, texels.height));
}

TEST(VideoDecoder, FrameRateFallsBackFromAverageToBaseRateToTimeBase)
{
    using R = VideoDecoder::Rational;
    struct Case
    {
        R average;
        R base;
        R timeBase;
        double rate;
    };
    const std::vector<Case> cases = {
        {{30, 1}, {60, 1}, {1, 90000}, 30.0}, {{30000, 1001}, {0, 1}, {1, 90000}, 30000.0 / 1001.0},
        {{0, 1}, {25, 1}, {1, 90000}, 25.0},  {{30, 0}, {24, 1}, {1, 90000}, 24.0},
        {{0, 0}, {0, 1}, {1, 50}, 50.0},      {{0, 0}, {12, 0}, {2, 45}, 22.5},
        {{0, 0}, {0, 0}, {0, 1}, 0.0},        {{0, 0}, {0, 0}, {1, 0}, 0.0},
    };
    for (const Case& c : cases)
    {
        EXPECT_DOUBLE_EQ(VideoDecoder::FrameRateOf(c.average, c.base, c.timeBase), c.rate)
            << c.average.num << "/" << c.average.den << " " << c.base.num << "/" << c.base.den << " "
            << c.timeBase.num << "/" << c.timeBase.den;
    }
    VideoDecoder decoder;
    ASSERT_EQ(decoder.Open(VideoTest::SmallClip(), false), VideoDecoder::OpenOk);
    EXPECT_DOUBLE_EQ(decoder.GetFrameRate(), VideoTest::SmallRate);
    // A file without a picture stream has no rate.
    ASSERT_EQ(decoder.Open(VideoTest::SoundOnlyClip(), false), VideoDecoder::OpenOk);
    EXPECT_EQ(decoder.GetFrameRate(), 0.0);
}

TEST(VideoDecoder, ProgressIsTimeOverDurationWithinZeroAndOne)
{
    using R = VideoDecoder::Rational;
    constexpr std::int64_t Unknown = std::numeric_limits<std::int64_t>::min();
    struct Case
    {
        R timeBase;
        std::int64_t pts;
        std::int64_t duration;
        float progress;
    };
    const std::vector<Case> cases = {
        {{1, 1000}, 500, 2000000, 0.25f}, {{1, 15360}, 15360, 1000000, 1.0f},
        {{1, 1000}, 5000, 2000000, 1.0f},  // past the end
        {{1, 1000}, -40, 2000000, 0.0f},   // before the start
        {{1, 1000}, 500, 0, 0.0f},         // zero duration
        {{1, 1000}, 500, Unknown, 0.0f},   // unknown duration
        {{1, 1000}, 500, -5, 0.0f},       {{1, 0}, 500, 2000000, 0.0f},
    };
    for (const Case& c : cases)
    {
        EXPECT_FLOAT_EQ(VideoDecoder::ProgressOf(c.timeBase, c.pts, c.duration), c.progress)
            << c.pts << " " << c.duration;
    }

    VideoDecoder decoder;
    ASSERT_EQ(decoder.Open(VideoTest::SmallClip(), false), VideoDecoder::OpenOk);
    EXPECT_EQ(decoder.GetProgress(), 0.0f);
    float previous = 0.0f;
    float last = 0.0f;
    while (decoder.DecodeNextFrame() == 0)
    {
        last = decoder.GetProgress();
        EXPECT_GE(last, previous);
        EXPECT_LE(last, 1.0f);
        previous = last;
    }
    // The last picture starts one period before the end of a one-second clip.
    EXPECT_GT(last, 0.9f);
}

TEST(VideoDecoder, BadFilesDecodeSafelyThroughTheFileEntryPoint)
{
    struct Case
    {
        const char* name;
        std::filesystem::path path;
        int minPictures;
        int maxPictures;
    };
    const std::vector<Case> cases = {
        {"clip", VideoTest::SmallClip(), VideoTest::SmallFrames, VideoTest::SmallFrames},
        {"cut in its data", VideoTest::DataCutClip(), 1, VideoTest::SmallFrames - 1},
        {"sound only", VideoTest::SoundOnlyClip(), 0, 0},
        {"cut in its index", VideoTest::IndexCutClip(), -1, -1},
        {"text", VideoTest::TextFile(), -1, -1},
        {"empty", VideoTest::EmptyFile(), -1, -1},
        {"missing", VideoTest::MissingFile(), -1, -1},
    };
    for (const Case& c : cases)
    {
        for (const bool withSound : {false, true})
        {
            const int pictures = VideoDecoder::DecodeFile(c.path, withSound);
            EXPECT_GE(pictures, c.minPictures) << c.name << " sound " << withSound;
            EXPECT_LE(pictures, c.maxPictures) << c.name << " sound " << withSound;
        }
    }
}

TEST(VideoDecoder, AFileNameIsNeverTakenForAnAddress)
{
    // Relative names that FFmpeg would read as addresses ("data:" carries its own bytes) name files here.
    const std::filesystem::path folder = VideoTest::MissingFile().parent_path();
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    std::filesystem::copy_file(VideoTest::SmallClip(), folder / "data:,not a video",
                               std::filesystem::copy_options::overwrite_existing);
    VideoDecoder decoder;
    const int result = decoder.Open("data:,not a video", false);
    const bool decoded = result == VideoDecoder::OpenOk && decoder.DecodeNextFrame() == 0;
    std::filesystem::current_path(previous);
    EXPECT_EQ(result, VideoDecoder::OpenOk);
    EXPECT_TRUE(decoded);
    EXPECT_EQ(decoder.GetPictureWidth(), VideoTest::SmallWidth);
}

// A video's place may hold a playlist or a concat list naming other files, which FFmpeg would open and play
// (a named pipe among them held the decoder in its open for good). The decoder reads only the file it opened,
// as the MP4 container the game ships: neither list opens, and nothing it names is opened.
TEST(VideoDecoder, APlaylistOrAConcatListInAVideosPlaceOpensNothingElse)
{
    const std::filesystem::path folder = VideoTest::MissingFile().parent_path() / "lists";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(VideoTest::SmallClip(), folder / "clip.mp4");
    KivTest::PipeWatch listed({folder / "listed.ts"});
    struct Case
    {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"playlist",
         "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\nlisted.ts\n#EXTINF:1,\nclip.mp4\n"
         "#EXT-X-ENDLIST\n"},
        {"concat list", "ffconcat version 1.0\nfile 'listed.ts'\nfile 'clip.mp4'\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::filesystem::path intro = folder / "intro.mp4";
        std::ofstream(intro, std::ios::binary | std::ios::trunc) << c.text;
        VideoDecoder decoder;
        EXPECT_EQ(decoder.Open(intro, true), VideoDecoder::OpenNotFound);
        EXPECT_EQ(decoder.GetOpenFailure().rfind("the demuxer refused it: ", 0), 0u)
            << decoder.GetOpenFailure();
        EXPECT_EQ(VideoDecoder::DecodeFile(intro, false), -1);
    }
    listed.Stop();
    EXPECT_EQ(listed.Opened(0), 0u) << "a listed file was opened";
    std::filesystem::remove_all(folder);
}

TEST(VideoDecoder, SoundReachesTheOutputInWholeBlocksOnly)
{
    VideoDecoder decoder;
    ASSERT_EQ(decoder.Open(VideoTest::SmallClip(), true), VideoDecoder::OpenOk);
    while (decoder.DecodeNextFrame() == 0)
    {
    }
    const SoundBuffer& buffer = decoder.GetSoundBuffer();
    EXPECT_EQ(buffer.channels, 2);
    EXPECT_EQ(buffer.sampleRate, 48000);
    EXPECT_EQ(buffer.bytesPerSample, 2);
    const WaveOutRing* output = decoder.GetSoundOutput();
    ASSERT_NE(output, nullptr);
    ASSERT_TRUE(output->IsOpen());
    EXPECT_EQ(output->GetBytesQueued() % WaveOutRing::BlockBytes, 0u);
    EXPECT_LT(output->GetPendingBytes(), WaveOutRing::BlockBytes);
    // One second of 16-bit stereo at 48 kHz (192000 bytes), give or take the coder's priming and
    // padding; whatever does not fill a last block stays back.
    const std::uint64_t total = output->GetBytesQueued() + output->GetPendingBytes();
    EXPECT_GE(total, 192000u - 4096u);
    EXPECT_LE(total, 192000u + 3u * 4096u);

    // Without sound asked for, nothing is decoded for the output and it is never made.
    VideoDecoder silent;
    ASSERT_EQ(silent.Open(VideoTest::SmallClip(), false), VideoDecoder::OpenOk);
    while (silent.DecodeNextFrame() == 0)
    {
    }
    EXPECT_EQ(silent.GetSoundOutput(), nullptr);
}

}  // namespace
