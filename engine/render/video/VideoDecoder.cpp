/*
 * Decodes an MP4 file with FFmpeg into BGR pictures and 16-bit stereo sound. Open connects the
 * demuxer to the opened file and sets up the decoders; DecodeNextFrame then reads packets until
 * one picture is converted, playing the sound it meets on the way. CopyFrame writes the latest
 * picture into a mapped texture, and Seek goes back to the start. One packet, one frame of each
 * kind and one pixel buffer are reused throughout, so a new picture replaces the last. The
 * draining and ended flags carry the end of the file from call to call. Release undoes any stage
 * of Open.
 */
#include "engine/render/video/VideoDecoder.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/mathematics.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/assets/AssetRoots.h"
#include "engine/assets/ContentBounds.h"
#include "engine/assets/ContentFile.h"
#include "engine/core/Logging.h"
#include "engine/render/video/WaveOutRing.h"
#include "platform/gpu/GpuTypes.h"

namespace
{

// Opens a decoder for the stream's codec; null when there is none or it does not open.
AVCodecContext* OpenCodec(const AVStream& stream)
{
    const AVCodec* codec = avcodec_find_decoder(stream.codecpar->codec_id);
    if (codec == nullptr)
    {
        return nullptr;
    }
    AVCodecContext* context = avcodec_alloc_context3(codec);
    if (context == nullptr)
    {
        return nullptr;
    }
    // Tells the decoder the unit of the packets' timestamps, which the stream parameters copied
    // next do not include.
    context->pkt_timebase = stream.time_base;
    if (avcodec_parameters_to_context(context, stream.codecpar) < 0 ||
        avcodec_open2(context, codec, nullptr) < 0)
    {
        avcodec_free_context(&context);
        return nullptr;
    }
    return context;
}

// FFmpeg's words for one of its error codes.
std::string ErrorText(int error)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof(text));
    return text;
}

// FFmpeg's reads and seeks of the opened file.
int ReadFile(void* opaque, std::uint8_t* buffer, int size)
{
    auto& file = *static_cast<Kiv::Platform::RegularFile*>(opaque);
    std::size_t got = 0;
    std::string why;
    // A negative size is taken as zero, since the cast to an unsigned type would turn it into a
    // huge one.
    if (!file.ReadInto(reinterpret_cast<char*>(buffer), static_cast<std::size_t>(std::max(size, 0)), got,
                       why))
    {
        return AVERROR(EIO);
    }
    // FFmpeg expects its own end-of-file code from a read callback; a plain 0 does not count as
    // the end.
    return got == 0 ? AVERROR_EOF : static_cast<int>(got);
}

std::int64_t SeekFile(void* opaque, std::int64_t offset, int whence)
{
    auto& file = *static_cast<Kiv::Platform::RegularFile*>(opaque);
    // FFmpeg also uses the seek callback to ask for the file's size. That request is answered
    // without moving the read position.
    if ((whence & AVSEEK_SIZE) != 0)
    {
        return static_cast<std::int64_t>(file.Size());
    }
    std::string why;
    // The force flag is only a hint from FFmpeg; with it removed, whence is one of the plain
    // start, current or end origins.
    const std::int64_t place = file.Seek(offset, whence & ~AVSEEK_FORCE, why);
    return place < 0 ? AVERROR(EIO) : place;
}

// What a demuxer would open beside the file (a reference the container names) is refused: the game reads
// the one file it opened.
int RefuseOtherFiles(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**)
{
    return AVERROR(EPERM);
}

}  // namespace

VideoDecoder::VideoDecoder() = default;

VideoDecoder::~VideoDecoder()
{
    Close();
}

// Drops whatever was open, then builds the decoder stage by stage. Once the file is open, every
// failure calls Release before it returns, so a failed Open leaves nothing half made. The reason
// stays in openFailure until the next Open.
int VideoDecoder::Open(const std::filesystem::path& filePath, bool withSound)
{
    Close();
    openFailure.clear();
    const auto fail = [this](int result, std::string why)
    {
        openFailure = std::move(why);
        return result;
    };
    std::string why;
    switch (Kiv::ContentFile::Open(filePath, Kiv::ContentBounds::Video, file, &why))
    {
        case Kiv::ContentFile::Outcome::Missing:
            return fail(OpenNotFound, "it cannot be opened");
        case Kiv::ContentFile::Outcome::Refused:
            return fail(OpenNotFound, why);  // named by the content reader
        case Kiv::ContentFile::Outcome::Read:
            break;
    }
    path = PathToUtf8(filePath);
    // FFmpeg reads the opened file through the callbacks above, as the one container the game ships (MP4,
    // in FFmpeg's QuickTime demuxer): it is given no name to open, guesses no other format (a playlist or
    // a concat list would open the files they list), and may open nothing beside it.
    constexpr int InputBufferBytes = 64 * 1024;
    // The buffer has to come from av_malloc, because FFmpeg may free it and put a larger one in
    // its place. Each step below yields null when the one before it failed, so one test covers all
    // the allocations.
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(InputBufferBytes));
    input = buffer != nullptr
                ? avio_alloc_context(buffer, InputBufferBytes, 0, &file, ReadFile, nullptr, SeekFile)
                : nullptr;
    format = input != nullptr ? avformat_alloc_context() : nullptr;
    const AVInputFormat* container = av_find_input_format("mp4");
    if (format == nullptr || container == nullptr)
    {
        // Once the reader exists it holds the buffer and Release frees both. Only without a reader
        // does the buffer have to be freed here.
        if (input == nullptr)
        {
            av_free(buffer);
        }
        Release();
        return fail(OpenUnusable, "out of memory, or no MP4 demuxer");
    }
    format->pb = input;
    // Marks the reader as the caller's, so closing the format leaves it for Release to free.
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    format->io_open = RefuseOtherFiles;
    // As the reader is already set, the path serves only as a name and is not opened. On failure
    // FFmpeg frees the format and sets the pointer to null, which makes the close in Release do
    // nothing.
    const int opened = avformat_open_input(&format, path.c_str(), container, nullptr);
    if (opened < 0)
    {
        Release();  // the demuxer freed what it made, and the format; the file's reader is ours
        return fail(OpenNotFound, "the demuxer refused it: " + ErrorText(opened));
    }
    // Some stream parameters become known only after packets have been read. Those packets are
    // kept and come out of av_read_frame later, so none are lost.
    if (const int found = avformat_find_stream_info(format, nullptr); found < 0)
    {
        Release();
        return fail(OpenUnusable, "its streams cannot be read: " + ErrorText(found));
    }
    // The first stream of each kind wins: with a picture stream and two sound tracks, in that
    // order, the indices become 0 and 1 and the second track is ignored.
    for (unsigned i = 0; i < format->nb_streams; ++i)
    {
        const AVMediaType type = format->streams[i]->codecpar->codec_type;
        if (type == AVMEDIA_TYPE_VIDEO && videoStreamIndex < 0)
        {
            videoStreamIndex = static_cast<std::int32_t>(i);
        }
        else if (type == AVMEDIA_TYPE_AUDIO && audioStreamIndex < 0)
        {
            audioStreamIndex = static_cast<std::int32_t>(i);
        }
    }
    if (videoStreamIndex < 0 && audioStreamIndex < 0)
    {
        Release();
        return fail(OpenUnusable, "it has no picture or sound stream");
    }
    if (videoStreamIndex >= 0 && !OpenVideoStream())
    {
        Release();
        return fail(OpenUnusable, "its pictures cannot be decoded (codec, a side above " +
                                      std::to_string(MaxPictureSide) + " or picture format)");
    }
    // Without sound, audioCodec stays null, and DecodeNextFrame drops the sound packets because of
    // that.
    if (withSound && audioStreamIndex >= 0 && !OpenAudioStream())
    {
        Release();
        return fail(OpenUnusable, "its sound cannot be decoded");
    }
    // Made last: DecodeNextFrame refuses to run without a packet, so it works only after a
    // complete Open.
    packet = av_packet_alloc();
    if (packet == nullptr)
    {
        Release();
        return fail(OpenUnusable, "out of memory");
    }
    return OpenOk;
}

// Builds everything a picture needs, from decoder to converter. On false the parts made so far are
// left in the members for the caller to release.
bool VideoDecoder::OpenVideoStream()
{
    videoCodec = OpenCodec(*format->streams[videoStreamIndex]);
    if (videoCodec == nullptr)
    {
        return false;
    }
    const int width = videoCodec->width;
    const int height = videoCodec->height;
    // Checked before any size is computed, so the dimensions are positive and bounded when the
    // pixel buffer is allocated.
    if (width <= 0 || height <= 0 || width > MaxPictureSide || height > MaxPictureSide)
    {
        return false;
    }
    // The converter aborts the process on a picture format it cannot read (or none at all) instead of
    // failing, so that is refused here first.
    if (sws_isSupportedInput(videoCodec->pix_fmt) == 0)
    {
        return false;
    }
    videoFrame = av_frame_alloc();
    convertedFrame = av_frame_alloc();
    if (videoFrame == nullptr || convertedFrame == nullptr)
    {
        return false;
    }
    // An alignment of 1 means rows without padding. A picture of 640 by 360 takes 1920 bytes a row
    // and 691200 in all.
    const int bytes = av_image_get_buffer_size(AV_PIX_FMT_BGR24, width, height, 1);
    if (bytes <= 0 ||
        (pixelBuffer = static_cast<std::uint8_t*>(av_malloc(static_cast<size_t>(bytes)))) == nullptr)
    {
        return false;
    }
    // The frame only points into pixelBuffer and does not own it, so freeing the frame leaves the
    // pixels and Release frees them separately.
    if (av_image_fill_arrays(convertedFrame->data, convertedFrame->linesize, pixelBuffer, AV_PIX_FMT_BGR24,
                             width, height, 1) < 0)
    {
        return false;
    }
    convertedFrame->width = width;
    convertedFrame->height = height;
    convertedFrame->format = AV_PIX_FMT_BGR24;
    // Source and target have the same size here, so only the pixel format changes.
    converter = sws_getContext(width, height, videoCodec->pix_fmt, width, height, AV_PIX_FMT_BGR24,
                               SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (converter == nullptr)
    {
        return false;
    }
    convertedWidth = width;
    convertedHeight = height;
    return true;
}

// Sets up the sound decoder and a resampler to interleaved 16-bit stereo. The sample rate is
// passed through unchanged; only the channel layout and the sample format are converted.
bool VideoDecoder::OpenAudioStream()
{
    audioCodec = OpenCodec(*format->streams[audioStreamIndex]);
    if (audioCodec == nullptr || audioCodec->sample_rate <= 0)
    {
        return false;
    }
    audioFrame = av_frame_alloc();
    resampler = swr_alloc();
    if (audioFrame == nullptr || resampler == nullptr)
    {
        return false;
    }
    AVChannelLayout stereo{};
    av_channel_layout_default(&stereo, 2);
    if (swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_S16, audioCodec->sample_rate,
                            &audioCodec->ch_layout, audioCodec->sample_fmt, audioCodec->sample_rate, 0,
                            nullptr) < 0 ||
        swr_init(resampler) < 0)
    {
        return false;
    }
    // These three values describe every later piece of sound and make one stereo sample 4 bytes
    // long.
    soundBuffer.channels = 2;
    soundBuffer.sampleRate = audioCodec->sample_rate;
    soundBuffer.bytesPerSample = 2;
    return true;
}

// Returns 0 once a new picture is in the pixel buffer and -1 at the end, after which it keeps
// returning -1 until Seek or a new Open. With no picture decoder, a single call runs through the
// whole file, plays its sound and returns -1.
int VideoDecoder::DecodeNextFrame()
{
    if (format == nullptr || packet == nullptr || ended)
    {
        return -1;
    }
    for (;;)
    {
        if (videoCodec != nullptr)
        {
            // A picture the decoder already holds comes first: several from one packet, or the ones it
            // keeps back for reordering, handed out once the file has been read to its end.
            const int received = avcodec_receive_frame(videoCodec, videoFrame);
            if (received == 0)
            {
                ConvertPicture();
                return 0;
            }
            // EAGAIN means that the decoder needs another packet, so the loop goes on to read one.
            if (received != AVERROR(EAGAIN))
            {
                ended = true;  // drained, or a decoding error: the end of the stream
                return -1;
            }
        }
        // Nothing is left to read. This ends a file without pictures, and keeps the loop from
        // spinning should a draining decoder still ask for input.
        if (draining)
        {
            ended = true;
            return -1;
        }
        // A read error is treated like the end of the file: what the decoders still hold is handed
        // out, then decoding ends.
        if (av_read_frame(format, packet) < 0)
        {
            av_packet_unref(packet);
            draining = true;
            DrainAudio();
            if (videoCodec != nullptr)
            {
                // An empty packet switches the decoder to draining. The next turns of the loop
                // collect the pictures it kept back, one for each call, until it reports its end.
                avcodec_send_packet(videoCodec, nullptr);
            }
            continue;
        }
        if (packet->stream_index == videoStreamIndex && videoCodec != nullptr)
        {
            // A packet the decoder refuses is skipped; the picture is asked for at the top of the loop.
            avcodec_send_packet(videoCodec, packet);
        }
        else if (packet->stream_index == audioStreamIndex && audioCodec != nullptr)
        {
            if (avcodec_send_packet(audioCodec, packet) == 0)
            {
                // One packet may hold several frames. Taking them all at once leaves the decoder
                // ready to accept the next packet.
                while (avcodec_receive_frame(audioCodec, audioFrame) == 0)
                {
                    PlayAudioFrame();
                }
            }
        }
        // Gives up the packet's data before it is reused; otherwise every packet read would leak.
        av_packet_unref(packet);
    }
}

// Plays the sound still inside the decoder at the end of the file. Afterwards the decoder takes no
// more packets until Seek flushes it.
void VideoDecoder::DrainAudio()
{
    if (audioCodec == nullptr || avcodec_send_packet(audioCodec, nullptr) < 0)
    {
        return;
    }
    while (avcodec_receive_frame(audioCodec, audioFrame) == 0)
    {
        PlayAudioFrame();
    }
}

void VideoDecoder::ConvertPicture()
{
    const AVFrame& frame = *videoFrame;
    // Each picture is converted from its own size and format to the size the stream opened with.
    converter = sws_getCachedContext(
        converter, frame.width, frame.height, static_cast<AVPixelFormat>(frame.format), convertedWidth,
        convertedHeight, AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr);
    // Without a converter the pixel buffer keeps the picture before this one.
    if (converter != nullptr)
    {
        sws_scale(converter, frame.data, frame.linesize, 0, frame.height, convertedFrame->data,
                  convertedFrame->linesize);
    }
    pictureWidth = frame.width;
    pictureHeight = frame.height;
    // The frame's own timestamp is preferred, then FFmpeg's estimate. With neither, the last value
    // stays and the progress stands still for this picture.
    if (frame.pts != AV_NOPTS_VALUE)
    {
        lastPts = frame.pts;
    }
    else if (frame.best_effort_timestamp != AV_NOPTS_VALUE)
    {
        lastPts = frame.best_effort_timestamp;
    }
    av_frame_unref(videoFrame);
}

void VideoDecoder::PlayAudioFrame()
{
    const AVFrame& frame = *audioFrame;
    // The resampler reads the layout it was set up with; a frame in another format would be misread.
    if (frame.format != audioCodec->sample_fmt || frame.sample_rate != audioCodec->sample_rate ||
        frame.ch_layout.nb_channels != audioCodec->ch_layout.nb_channels || frame.nb_samples <= 0)
    {
        av_frame_unref(audioFrame);
        return;
    }
    const int rate = soundBuffer.sampleRate;
    // Room for the new samples and any the resampler still holds. With equal rates and nothing
    // held, 1024 samples stay 1024 and need 1024 * 2 * 2 = 4096 bytes.
    const std::int64_t outCount =
        av_rescale_rnd(swr_get_delay(resampler, rate) + frame.nb_samples, rate, rate, AV_ROUND_UP);
    const int bytes = av_samples_get_buffer_size(nullptr, soundBuffer.channels, static_cast<int>(outCount),
                                                 AV_SAMPLE_FMT_S16, 1);
    if (outCount <= 0 || bytes <= 0)
    {
        av_frame_unref(audioFrame);
        return;
    }
    // The buffer only grows, so after a shorter piece its end still has older sound in it. That is
    // why byteCount, not the vector's size, tells how much is valid.
    if (soundBuffer.data.size() < static_cast<std::size_t>(bytes))
    {
        soundBuffer.data.resize(static_cast<std::size_t>(bytes));
    }
    std::uint8_t* out = soundBuffer.data.data();
    // Interleaved output has a single plane, so the address of one pointer is enough. On the input
    // side extended_data has a pointer for each channel of planar sound, whatever their number.
    const int converted =
        swr_convert(resampler, &out, static_cast<int>(outCount),
                    const_cast<const std::uint8_t**>(frame.extended_data), frame.nb_samples);
    // The result counts samples per channel, hence the factor for channels. An error gives 0
    // bytes, which PlayAudio does not write.
    soundBuffer.byteCount = converted < 0 ? 0 : soundBuffer.channels * soundBuffer.bytesPerSample * converted;
    av_frame_unref(audioFrame);
    PlayAudio(soundBuffer);
}

bool VideoDecoder::DecodeFirstFrame()
{
    DecodeNextFrame();
    return true;
}

// Copies the last converted picture into the texture's top left corner without scaling: what is
// too large is cut off, what is not covered is cleared to zero. The content has meaning only after
// DecodeNextFrame has returned 0. False means that nothing was written.
bool VideoDecoder::CopyFrame(const Kiv::Gpu::MappedSubresource* mapped, int textureWidth,
                             int textureHeight) const
{
    if (convertedFrame == nullptr || videoCodec == nullptr || pixelBuffer == nullptr || mapped == nullptr ||
        mapped->data == nullptr || textureWidth <= 0 || textureHeight <= 0 ||
        mapped->rowPitch < static_cast<std::uint64_t>(textureWidth) * 4)
    {
        return false;
    }
    auto* destination = static_cast<std::uint8_t*>(mapped->data);
    const std::size_t pitch = mapped->rowPitch;
    const std::size_t rowBytes = static_cast<std::size_t>(textureWidth) * 4;
    const int rows = std::min(textureHeight, convertedHeight);
    const int columns = std::min(textureWidth, convertedWidth);
    const std::size_t sourcePitch = static_cast<std::size_t>(convertedFrame->linesize[0]);
    for (int y = 0; y < rows; ++y)
    {
        const std::uint8_t* source = pixelBuffer + static_cast<std::size_t>(y) * sourcePitch;
        std::uint8_t* row = destination + static_cast<std::size_t>(y) * pitch;
        for (int x = 0; x < columns; ++x)
        {
            // Bytes B, G, R become the texel 0xFF000000 | B << 16 | G << 8 | R: R, G, B, 255 in memory.
            const std::uint8_t* bgr = source + static_cast<std::size_t>(x) * 3;
            // With B = 0x10, G = 0x20 and R = 0x30 the texel is 0xFF102030, which a little-endian
            // machine stores as 30 20 10 FF.
            const std::uint32_t texel = 0xFF000000u | static_cast<std::uint32_t>(bgr[0]) << 16 |
                                        static_cast<std::uint32_t>(bgr[1]) << 8 | bgr[2];
            std::memcpy(row + static_cast<std::size_t>(x) * 4, &texel, 4);
        }
        // Clears the rest of the row: a 640 wide picture in a 1024 wide texture leaves 384 texels,
        // or 1536 bytes. Padding between the row's end and the pitch is not touched.
        std::memset(row + static_cast<std::size_t>(columns) * 4, 0,
                    rowBytes - static_cast<std::size_t>(columns) * 4);
    }
    for (int y = rows; y < textureHeight; ++y)
    {
        std::memset(destination + static_cast<std::size_t>(y) * pitch, 0, rowBytes);
    }
    return true;
}

// Goes back to the beginning, so that a video can be played again without opening it anew.
void VideoDecoder::Seek()
{
    if (format == nullptr)
    {
        return;
    }
    const int index = videoStreamIndex >= 0 ? videoStreamIndex : audioStreamIndex;
    const AVStream* stream = format->streams[index];
    // A stream need not start at zero, so its own start time is the target, in the stream's own
    // time base. The backward flag picks a key frame at or before it, from which decoding can
    // begin.
    const std::int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    av_seek_frame(format, index, start, AVSEEK_FLAG_BACKWARD);
    if (videoCodec != nullptr)
    {
        // Drops frames from the old position and takes the decoder out of draining. Without the
        // flush, a decoder that had reached its end would go on reporting it.
        avcodec_flush_buffers(videoCodec);
    }
    if (audioCodec != nullptr)
    {
        avcodec_flush_buffers(audioCodec);
    }
    draining = false;
    ended = false;
    lastPts = 0;
}

// Takes the first usable rate in the order average, base, time base. A rational with a zero in
// either part counts as unknown. An average of 30000/1001 gives about 29.97.
double VideoDecoder::FrameRateOf(Rational average, Rational base, Rational timeBase)
{
    if (average.num != 0 && average.den != 0)
    {
        return static_cast<double>(average.num) / average.den;
    }
    if (base.num != 0 && base.den != 0)
    {
        return static_cast<double>(base.num) / base.den;
    }
    if (timeBase.num != 0 && timeBase.den != 0)
    {
        // The last resort turns seconds per tick into ticks per second, so 1/25 gives 25. It
        // matches the picture rate only when each picture lasts one tick.
        return static_cast<double>(timeBase.den) / timeBase.num;
    }
    return 0.0;
}

double VideoDecoder::GetFrameRate() const
{
    if (format == nullptr || videoStreamIndex < 0)
    {
        return 0.0;
    }
    const AVStream& stream = *format->streams[videoStreamIndex];
    return FrameRateOf({stream.avg_frame_rate.num, stream.avg_frame_rate.den},
                       {stream.r_frame_rate.num, stream.r_frame_rate.den},
                       {stream.time_base.num, stream.time_base.den});
}

// The played share of the file, from 0 to 1. With a time base of 1/15360, a timestamp of 76800 is
// 5 seconds; in a file of 20000000 microseconds that gives 0.25. A duration FFmpeg does not know
// is negative and gives 0.
float VideoDecoder::ProgressOf(Rational timeBase, std::int64_t pts, std::int64_t durationMicroseconds)
{
    if (durationMicroseconds <= 0 || timeBase.den == 0)
    {
        return 0.0f;
    }
    const float seconds =
        static_cast<float>(static_cast<double>(timeBase.num) / timeBase.den) * static_cast<float>(pts);
    const float duration = static_cast<float>(durationMicroseconds) / 1000000.0f;
    const float progress = seconds / duration;
    return progress > 0.0f ? std::min(progress, 1.0f) : 0.0f;  // NaN falls to 0 as well
}

float VideoDecoder::GetProgress() const
{
    if (format == nullptr || videoStreamIndex < 0)
    {
        return 0.0f;
    }
    const AVRational timeBase = format->streams[videoStreamIndex]->time_base;
    return ProgressOf({timeBase.num, timeBase.den}, lastPts, format->duration);
}

void VideoDecoder::PlayAudio(const SoundBuffer& buffer)
{
    if (!soundOpened)
    {
        // Set before the attempt, so a device that does not open is tried and warned about once,
        // not for every piece of sound. Opening on the first piece also means that a silent video
        // never opens a device.
        soundOpened = true;
        soundOutput = std::make_unique<WaveOutRing>();
        if (!soundOutput->Open(buffer.channels, buffer.sampleRate, buffer.bytesPerSample))
        {
            KIV_LOG_WARN("No sound output for the video \"{}\"", path);
        }
    }
    if (soundOutput != nullptr && buffer.byteCount > 0)
    {
        soundOutput->Write(buffer.data.data(),
                           std::min(static_cast<std::size_t>(buffer.byteCount), buffer.data.size()));
    }
}

// Frees whatever Open has made so far and puts the members back to their starting values. The
// FFmpeg calls accept null, so this works after a failure at any stage and when called twice. The
// sound output is left to Close.
void VideoDecoder::Release()
{
    av_packet_free(&packet);
    av_frame_free(&videoFrame);
    av_frame_free(&convertedFrame);
    av_frame_free(&audioFrame);
    avcodec_free_context(&videoCodec);
    avcodec_free_context(&audioCodec);
    sws_freeContext(converter);
    // This free function takes the pointer by value, unlike its neighbours, so the member has to
    // be cleared by hand.
    converter = nullptr;
    swr_free(&resampler);
    // The order counts from here on: the format goes first because it uses the reader, then the
    // reader, and last the file that the reader's callbacks point to.
    avformat_close_input(&format);
    if (input != nullptr)
    {
        av_freep(&input->buffer);  // FFmpeg may have replaced the one it was given
        avio_context_free(&input);
    }
    file.Close();
    av_freep(&pixelBuffer);
    videoStreamIndex = -1;
    audioStreamIndex = -1;
    convertedWidth = convertedHeight = 0;
    pictureWidth = pictureHeight = 0;
    lastPts = 0;
    draining = false;
    ended = false;
}

void VideoDecoder::Close()
{
    Release();
    if (soundOutput != nullptr)
    {
        soundOutput->Close();
        soundOutput.reset();
    }
    soundOpened = false;
}

// Decodes a whole file and returns the number of pictures, or -1 when it does not open. A decoding
// error part way ends the count there, as the end of the file would.
int VideoDecoder::DecodeFile(const std::filesystem::path& filePath, bool withSound)
{
    VideoDecoder decoder;
    if (decoder.Open(filePath, withSound) != OpenOk)
    {
        return -1;
    }
    constexpr int Side = 64;
    std::vector<std::uint8_t> texels(static_cast<std::size_t>(Side) * Side * 4);
    Kiv::Gpu::MappedSubresource mapped;
    mapped.data = texels.data();
    mapped.rowPitch = Side * 4;
    mapped.depthPitch = Side * Side * 4;
    int pictures = 0;
    while (decoder.DecodeNextFrame() == 0)
    {
        decoder.CopyFrame(&mapped, Side, Side);
        ++pictures;
    }
    return pictures;
}
