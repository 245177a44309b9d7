// The game's intro and outro as the build staged them: 640 x 360 pictures at 30 a second for three
// seconds with a sound track, and every picture the story's (the title and the crash; the crew flying
// home), as the game's decoder hands them to the screen.
#include <gtest/gtest.h>

extern "C"
{
#include <libavformat/avformat.h>
}

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "StoryFrames.h"
#include "engine/render/video/VideoDecoder.h"
#include "platform/gpu/GpuTypes.h"

namespace
{
namespace fs = std::filesystem;

constexpr int Width = 640;
constexpr int Height = 360;
constexpr int Frames = 90;
constexpr int FramesPerSecond = 30;

struct Streams
{
    int width = 0;
    int height = 0;
    double framesPerSecond = 0.0;
    std::int64_t frames = 0;
    bool sound = false;
};

// What the container says of its first picture and sound streams.
Streams ReadStreams(const fs::path& path)
{
    Streams streams;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
    {
        return streams;
    }
    if (avformat_find_stream_info(format, nullptr) >= 0)
    {
        const int video = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (video >= 0)
        {
            const AVStream* stream = format->streams[video];
            streams.width = stream->codecpar->width;
            streams.height = stream->codecpar->height;
            streams.framesPerSecond = av_q2d(stream->avg_frame_rate);
            streams.frames = stream->nb_frames;
        }
        streams.sound = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) >= 0;
    }
    avformat_close_input(&format);
    return streams;
}

TEST(SampleVideos, TellTheStoryAtTheClipsSizeAndLength)
{
    struct Case
    {
        const char* file;
        StoryFrames::Story story;
    };
    for (const Case& c : {Case{"Video/intro.mp4", StoryFrames::Story::Intro},
                          Case{"Video/outro.mp4", StoryFrames::Story::Outro}})
    {
        SCOPED_TRACE(c.file);
        const fs::path path = fs::path(KIV_ASSET_DIR) / c.file;
        const Streams streams = ReadStreams(path);
        EXPECT_EQ(streams.width, Width);
        EXPECT_EQ(streams.height, Height);
        EXPECT_DOUBLE_EQ(streams.framesPerSecond, FramesPerSecond);
        EXPECT_EQ(streams.frames, Frames);
        EXPECT_TRUE(streams.sound);

        VideoDecoder decoder;
        ASSERT_EQ(decoder.Open(path, false), VideoDecoder::OpenOk);
        std::vector<std::uint8_t> texels(static_cast<std::size_t>(Width) * Height * 4);
        Kiv::Gpu::MappedSubresource mapped;
        mapped.data = texels.data();
        mapped.rowPitch = Width * 4;
        mapped.depthPitch = static_cast<std::uint32_t>(texels.size());
        std::vector<std::uint8_t> drawn;
        double worst = 0.0;
        int worstFrame = -1;
        int frame = 0;
        while (decoder.DecodeNextFrame() == 0 && frame < Frames)
        {
            ASSERT_TRUE(decoder.CopyFrame(&mapped, Width, Height));
            StoryFrames::DrawFrame(c.story, drawn, Width, Height, frame, Frames);
            // Lossy coding (and colour kept at half the resolution) blurs the edges of the drawing: over the
            // whole picture a channel moves by 1.5 to 1.8 levels on average at the clips' quality. Another
            // picture (the colour bars, or the story at another moment) is tens of levels away.
            std::int64_t difference = 0;
            for (std::size_t pixel = 0; pixel < static_cast<std::size_t>(Width) * Height; ++pixel)
            {
                for (std::size_t channel = 0; channel < 3; ++channel)
                {
                    difference +=
                        std::abs(int{texels[pixel * 4 + channel]} - int{drawn[pixel * 3 + channel]});
                }
            }
            const double mean = static_cast<double>(difference) / (Width * Height * 3.0);
            if (mean > worst)
            {
                worst = mean;
                worstFrame = frame;
            }
            ++frame;
        }
        EXPECT_EQ(frame, Frames);
        EXPECT_LT(worst, 4.0) << "picture " << worstFrame;
    }
}

}  // namespace
