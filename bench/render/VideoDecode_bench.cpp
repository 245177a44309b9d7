// A video's cost per picture: decode, conversion, the copy into the mapped texture and the upload to a
// GL texture (VideoTexture::Update one frame period at a time) against FFmpeg's own decode of the same
// pictures with the same decoder settings. The clip: 1280 x 720 H.264 at 30 pictures per second, 60
// pictures of the clip pattern under a moving texture with grain, so the decoder works as on real
// footage. Each iteration plays the whole clip from its start.
#include <benchmark/benchmark.h>

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "ClipWriter.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/video/VideoTexture.h"
#include "platform/gpu/Gpu.h"

namespace
{

constexpr int Width = 1280;
constexpr int Height = 720;
constexpr int Rate = 30;
constexpr int Pictures = 60;

// The clip, written once into a temporary file that is removed at exit.
struct BenchClip
{
    BenchClip()
    {
        path =
            std::filesystem::temp_directory_path() / ("kiv_video_bench_" + std::to_string(getpid()) + ".mp4");
        ClipWriter::ClipDesc desc;
        desc.width = Width;
        desc.height = Height;
        desc.framesPerSecond = Rate;
        desc.frameCount = Pictures;
        desc.toneHz = 0.0;  // the game plays its videos without sound
        desc.detail = true;
        desc.crf = 23;
        std::string error;
        if (!ClipWriter::WriteClip(path, desc, error))
        {
            std::cerr << "clip: " << error << "\n";
            std::abort();
        }
    }
    ~BenchClip()
    {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
    std::filesystem::path path;
};

const std::filesystem::path& Clip()
{
    static BenchClip clip;
    return clip.path;
}

void BM_VideoTextureUpdate(benchmark::State& state)
{
    GraphicsEngine& graphics = GraphicsEngine::GetInstance();
    if (!graphics.IsInitialized() &&
        !graphics.InitializeHeadlessDevice(Kiv::Gpu::BackendKind::Gl, 64, 64, false))
    {
        std::cerr << Kiv::Gpu::LastErrorMessage() << "\n";
        std::abort();
    }
    VideoTexture video;
    if (!video.Open(Clip(), false))
    {
        std::abort();
    }
    const float period = 1.0f / Rate;
    for (auto _ : state)
    {
        video.Rewind();
        video.Play(false);
        for (int i = 0; i < Pictures; ++i)
        {
            video.Update(period);
        }
        if (video.GetState() != VideoState::Playing)
        {
            std::abort();  // every update above must have shown a picture of the clip
        }
    }
    state.SetItemsProcessed(state.iterations() * Pictures);
}
BENCHMARK(BM_VideoTextureUpdate)->Unit(benchmark::kMillisecond);

// FFmpeg alone: demux and decode every picture of the clip from its start, the decoder drained at the end.
class RawDecoder
{
public:
    RawDecoder()
    {
        if (avformat_open_input(&format, Clip().c_str(), nullptr, nullptr) < 0 ||
            avformat_find_stream_info(format, nullptr) < 0)
        {
            std::abort();
        }
        stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        const AVCodec* codec = avcodec_find_decoder(format->streams[stream]->codecpar->codec_id);
        codecContext = avcodec_alloc_context3(codec);
        if (avcodec_parameters_to_context(codecContext, format->streams[stream]->codecpar) < 0 ||
            avcodec_open2(codecContext, codec, nullptr) < 0)
        {
            std::abort();
        }
        packet = av_packet_alloc();
        frame = av_frame_alloc();
    }
    ~RawDecoder()
    {
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codecContext);
        avformat_close_input(&format);
    }

    // Calls `onPicture` for every picture; returns how many there were.
    template <typename OnPicture>
    int DecodeAll(OnPicture&& onPicture)
    {
        av_seek_frame(format, stream, 0, AVSEEK_FLAG_BACKWARD);
        avcodec_flush_buffers(codecContext);
        int count = 0;
        const auto receive = [&]
        {
            while (avcodec_receive_frame(codecContext, frame) == 0)
            {
                onPicture(*frame);
                av_frame_unref(frame);
                ++count;
            }
        };
        while (av_read_frame(format, packet) >= 0)
        {
            if (packet->stream_index == stream)
            {
                avcodec_send_packet(codecContext, packet);
                receive();
            }
            av_packet_unref(packet);
        }
        avcodec_send_packet(codecContext, nullptr);
        receive();
        return count;
    }

private:
    AVFormatContext* format = nullptr;
    AVCodecContext* codecContext = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
};

void BM_FFmpegDecode(benchmark::State& state)
{
    RawDecoder decoder;
    for (auto _ : state)
    {
        if (decoder.DecodeAll([](const AVFrame& picture) { benchmark::DoNotOptimize(picture.data[0]); }) !=
            Pictures)
        {
            std::abort();
        }
    }
    state.SetItemsProcessed(state.iterations() * Pictures);
}
BENCHMARK(BM_FFmpegDecode)->Unit(benchmark::kMillisecond);

// Where the difference goes: the same decode plus the conversion to BGR that the video does.
void BM_FFmpegDecodeAndConvert(benchmark::State& state)
{
    RawDecoder decoder;
    std::vector<std::uint8_t> bgr(static_cast<std::size_t>(Width) * Height * 3);
    SwsContext* converter = nullptr;
    for (auto _ : state)
    {
        decoder.DecodeAll(
            [&](const AVFrame& picture)
            {
                converter = sws_getCachedContext(converter, picture.width, picture.height,
                                                 static_cast<AVPixelFormat>(picture.format), Width, Height,
                                                 AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr);
                std::uint8_t* planes[1] = {bgr.data()};
                const int strides[1] = {Width * 3};
                sws_scale(converter, picture.data, picture.linesize, 0, picture.height, planes, strides);
                benchmark::DoNotOptimize(bgr.data());
            });
    }
    sws_freeContext(converter);
    state.SetItemsProcessed(state.iterations() * Pictures);
}
BENCHMARK(BM_FFmpegDecodeAndConvert)->Unit(benchmark::kMillisecond);

}  // namespace
