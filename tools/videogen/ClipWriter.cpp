/*
 * Generates an MP4 clip from computed pictures, a sine tone or both, using the FFmpeg libraries.
 * WriteClip checks the description and gives it to a Writer, whose Run opens the encoders, writes
 * the header, feeds both tracks in step with time, drains them and writes the trailer; the muxer
 * depends on that order. Both tracks go through Encode, which uses the one shared packet. A track
 * whose codec is null is not wanted and is skipped. Failures set error and return false, and the
 * destructors clean up.
 */
#include "ClipWriter.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "ClipPattern.h"

namespace ClipWriter
{
namespace
{

std::string ErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    return text;
}

// One encoder and the stream it feeds.
struct Track
{
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    // In samples, and advanced by the audio track only; pictures use their index as the timestamp.
    std::int64_t nextPts = 0;

    // The stream is not freed here because it belongs to the output context. Both calls accept
    // null, so a track that was never opened or only half opened is fine.
    ~Track()
    {
        av_frame_free(&frame);
        avcodec_free_context(&codec);
    }
};

class Writer
{
public:
    Writer(const std::filesystem::path& path, const ClipDesc& desc) : path(path), desc(desc) {}

    // Has to cope with a Run that stopped at any point, so members may still be null. The file is
    // closed first because avformat_free_context does not close it.
    ~Writer()
    {
        sws_freeContext(converter);
        av_packet_free(&packet);
        if (output != nullptr && output->pb != nullptr)
        {
            avio_closep(&output->pb);
        }
        avformat_free_context(output);
    }

    // Meant for one call per Writer: the members it fills are released only by the destructor.
    bool Run(std::string& error)
    {
        const std::string file = path.string();
        int r = avformat_alloc_output_context2(&output, nullptr, "mp4", file.c_str());
        if (r < 0)
        {
            return Fail(error, "output", r);
        }
        // Both streams must be added before the header is written, since the header fixes the list
        // of tracks.
        if ((desc.withVideo && !OpenVideo(error)) || (desc.toneHz > 0.0 && !OpenAudio(error)))
        {
            return false;
        }
        packet = av_packet_alloc();
        if ((r = avio_open(&output->pb, file.c_str(), AVIO_FLAG_WRITE)) < 0)
        {
            return Fail(error, "open", r);
        }
        AVDictionary* options = nullptr;
        // Has the muxer move the index to the front of the file when it finishes, so a player can
        // start without reading to the end.
        av_dict_set(&options, "movflags", "+faststart", 0);
        r = avformat_write_header(output, &options);
        av_dict_free(&options);
        if (r < 0)
        {
            return Fail(error, "header", r);
        }

        // Sound is written up to the time of each picture, so the file interleaves both tracks.
        const int frames = desc.frameCount;
        // 50 pictures at 25 per second and 48000 Hz make 96000 samples.
        const std::int64_t totalSamples =
            static_cast<std::int64_t>(desc.sampleRate) * frames / std::max(desc.framesPerSecond, 1);
        for (int i = 0; i <= frames; ++i)
        {
            if (audio.codec != nullptr)
            {
                const std::int64_t until =
                    std::min<std::int64_t>(totalSamples, static_cast<std::int64_t>(desc.sampleRate) *
                                                             (i + 1) / std::max(desc.framesPerSecond, 1));
                // Sound comes in whole encoder frames, so it can run past the limit: with frames
                // of 1024 samples, 96000 takes 94 of them, or 96256 samples.
                while (audio.nextPts < until)
                {
                    if (!EncodeAudioFrame(error))
                    {
                        return false;
                    }
                }
            }
            if (video.codec != nullptr && i < frames && !EncodeVideoFrame(i, error))
            {
                return false;
            }
        }
        // A null frame tells an encoder that the input has ended. It then hands out the packets it
        // held back, which would otherwise be missing from the file, so this must come before the
        // trailer.
        if ((video.codec != nullptr && !Encode(video, nullptr, error)) ||
            (audio.codec != nullptr && !Encode(audio, nullptr, error)))
        {
            return false;
        }
        if ((r = av_write_trailer(output)) < 0)
        {
            return Fail(error, "trailer", r);
        }
        return true;
    }

private:
    bool Fail(std::string& error, const char* what, int code)
    {
        error = std::string(what) + ": " + ErrorText(code);
        return false;
    }

    bool AddStream(Track& track, std::string& error)
    {
        track.stream = avformat_new_stream(output, nullptr);
        if (track.stream == nullptr)
        {
            error = "stream";
            return false;
        }
        // Only a request: the muxer may choose another unit when it writes the header, which is
        // why Encode reads the stream's value for each packet.
        track.stream->time_base = track.codec->time_base;
        // Needs the opened encoder, because opening it fills in the codec headers that are copied
        // here.
        const int r = avcodec_parameters_from_context(track.stream->codecpar, track.codec);
        return r >= 0 || Fail(error, "stream parameters", r);
    }

    bool OpenVideo(std::string& error)
    {
        // libx264 is preferred; an FFmpeg built without it falls back to MPEG-4 video, so the
        // codec of the clip depends on the library.
        const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
        if (codec == nullptr)
        {
            codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
        }
        if (codec == nullptr || (video.codec = avcodec_alloc_context3(codec)) == nullptr)
        {
            error = "no video encoder";
            return false;
        }
        video.codec->width = desc.width;
        video.codec->height = desc.height;
        video.codec->pix_fmt = AV_PIX_FMT_YUV420P;
        // One unit is one picture period, so a picture's index can serve directly as its
        // timestamp.
        video.codec->time_base = {1, desc.framesPerSecond};
        video.codec->framerate = {desc.framesPerSecond, 1};
        video.codec->gop_size = desc.framesPerSecond;
        video.codec->thread_count = 1;  // the same bytes every build
        AVDictionary* options = nullptr;
        if (codec->id == AV_CODEC_ID_H264)
        {
            av_dict_set(&options, "preset", "veryfast", 0);
            av_dict_set_int(&options, "crf", desc.crf, 0);
        }
        else
        {
            // The fallback uses a constant quantiser of 3, expressed in FFmpeg's lambda units;
            // desc.crf has no effect on this path.
            video.codec->flags |= AV_CODEC_FLAG_QSCALE;
            video.codec->global_quality = FF_QP2LAMBDA * 3;
        }
        // MP4 keeps the codec headers once in the file header instead of in the stream, and the
        // encoder has to know this before it is opened.
        if (output->oformat->flags & AVFMT_GLOBALHEADER)
        {
            video.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        }
        const int r = avcodec_open2(video.codec, codec, &options);
        av_dict_free(&options);
        if (r < 0)
        {
            return Fail(error, "video encoder", r);
        }
        video.frame = av_frame_alloc();
        video.frame->format = AV_PIX_FMT_YUV420P;
        video.frame->width = desc.width;
        video.frame->height = desc.height;
        if (av_frame_get_buffer(video.frame, 0) < 0)
        {
            error = "video frame";
            return false;
        }
        // Source and target have the same size, so this only converts RGB to YUV and halves the
        // chroma resolution.
        converter = sws_getContext(desc.width, desc.height, AV_PIX_FMT_RGB24, desc.width, desc.height,
                                   AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (converter == nullptr)
        {
            error = "converter";
            return false;
        }
        return AddStream(video, error);
    }

    bool OpenAudio(std::string& error)
    {
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (codec == nullptr || (audio.codec = avcodec_alloc_context3(codec)) == nullptr)
        {
            error = "no audio encoder";
            return false;
        }
        // Planar floats: each channel has its own plane, which is how EncodeAudioFrame fills them.
        audio.codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
        audio.codec->sample_rate = desc.sampleRate;
        av_channel_layout_default(&audio.codec->ch_layout, desc.toneChannels);
        audio.codec->bit_rate = 96000;
        audio.codec->time_base = {1, desc.sampleRate};
        if (output->oformat->flags & AVFMT_GLOBALHEADER)
        {
            audio.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        }
        const int r = avcodec_open2(audio.codec, codec, nullptr);
        if (r < 0)
        {
            return Fail(error, "audio encoder", r);
        }
        audio.frame = av_frame_alloc();
        audio.frame->format = audio.codec->sample_fmt;
        audio.frame->sample_rate = desc.sampleRate;
        // Known only after avcodec_open2, which sets the number of samples the encoder takes per
        // frame.
        audio.frame->nb_samples = audio.codec->frame_size;
        av_channel_layout_copy(&audio.frame->ch_layout, &audio.codec->ch_layout);
        if (av_frame_get_buffer(audio.frame, 0) < 0)
        {
            error = "audio frame";
            return false;
        }
        return AddStream(audio, error);
    }

    bool EncodeVideoFrame(int index, std::string& error)
    {
        // A picture function gets rgb as the previous frame left it, empty at first, and must
        // leave at least width * height * 3 tightly packed bytes in it, because the conversion
        // below reads that many.
        if (desc.picture)
        {
            desc.picture(rgb, desc.width, desc.height, index);
        }
        else
        {
            ClipPattern::FillFrame(rgb, desc.width, desc.height, index, desc.detail);
        }
        // The encoder may still hold a reference to the last picture's buffer. This call then
        // gives the frame a buffer of its own, so that the new pixels do not overwrite a picture
        // waiting to be encoded.
        if (av_frame_make_writable(video.frame) < 0)
        {
            error = "video frame";
            return false;
        }
        const std::uint8_t* source[1] = {rgb.data()};
        const int sourceStride[1] = {desc.width * 3};
        sws_scale(converter, source, sourceStride, 0, desc.height, video.frame->data, video.frame->linesize);
        video.frame->pts = index;
        return Encode(video, video.frame, error);
    }

    bool EncodeAudioFrame(std::string& error)
    {
        if (av_frame_make_writable(audio.frame) < 0)
        {
            error = "audio frame";
            return false;
        }
        const int count = audio.frame->nb_samples;
        for (int c = 0; c < audio.codec->ch_layout.nb_channels; ++c)
        {
            auto* samples = reinterpret_cast<float*>(audio.frame->data[c]);
            for (int i = 0; i < count; ++i)
            {
                // Time runs on from the samples already written, so the sine continues without a
                // jump, and a click, at frame borders.
                const double t = static_cast<double>(audio.nextPts + i) / desc.sampleRate;
                samples[i] = static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * desc.toneHz * t));
            }
        }
        audio.frame->pts = audio.nextPts;
        audio.nextPts += count;
        return Encode(audio, audio.frame, error);
    }

    // Sends one frame, or null to drain, and writes whatever packets are ready. One frame may
    // yield none or several, so running out (EAGAIN) and the end after draining (EOF) both count
    // as success.
    bool Encode(Track& track, AVFrame* frame, std::string& error)
    {
        int r = avcodec_send_frame(track.codec, frame);
        if (r < 0)
        {
            return Fail(error, "encode", r);
        }
        while ((r = avcodec_receive_packet(track.codec, packet)) >= 0)
        {
            if (packet->duration == 0 && track.codec->codec_type == AVMEDIA_TYPE_VIDEO)
            {
                packet->duration = 1;  // one picture period; the muxer would guess the last one short
            }
            // With a time base of 1/25 in the encoder and 1/12800 in the stream, timestamp 3
            // becomes 1536.
            av_packet_rescale_ts(packet, track.codec->time_base, track.stream->time_base);
            packet->stream_index = track.stream->index;
            // Takes over the packet's data and leaves the packet blank, so the loop can reuse it
            // without releasing it. It also orders the packets of the two tracks by time.
            r = av_interleaved_write_frame(output, packet);
            if (r < 0)
            {
                return Fail(error, "write", r);
            }
        }
        return r == AVERROR(EAGAIN) || r == AVERROR_EOF || Fail(error, "encode", r);
    }

    std::filesystem::path path;
    ClipDesc desc;
    AVFormatContext* output = nullptr;
    Track video;
    Track audio;
    SwsContext* converter = nullptr;
    AVPacket* packet = nullptr;
    std::vector<std::uint8_t> rgb;
};

}  // namespace

bool WriteClip(const std::filesystem::path& path, const ClipDesc& desc, std::string& error)
{
    // This setting holds for the whole process, not only for this clip.
    av_log_set_level(AV_LOG_ERROR);  // the encoders' statistics are of no interest here
    // Run relies on these checks, for instance when it builds time bases from the frame rate. A
    // frameCount of 0 is accepted.
    if (desc.width <= 0 || desc.height <= 0 || desc.framesPerSecond <= 0 || desc.frameCount < 0 ||
        (!desc.withVideo && desc.toneHz <= 0.0))
    {
        error = "nothing to write";
        return false;
    }
    std::error_code ec;
    // A bare file name has no parent to create. An error in ec is not examined, as opening the
    // file then fails and reports it.
    if (path.has_parent_path())
    {
        std::filesystem::create_directories(path.parent_path(), ec);
    }
    Writer writer(path, desc);
    return writer.Run(error);
}

}  // namespace ClipWriter
