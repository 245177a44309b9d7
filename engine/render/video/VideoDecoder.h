#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/render/video/SoundBuffer.h"
#include "platform/os/RegularFile.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVIOContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;
struct SwsContext;
class WaveOutRing;

namespace Kiv::Gpu
{
struct MappedSubresource;
}

// One video file opened with FFmpeg: demuxing, decoding of the first video stream, its pictures converted
// to 8-bit BGR at the video's size, and optionally the first audio stream converted to 16-bit stereo PCM
// and played through a WaveOutRing.
//
// The file is outside input. It is opened as all content is (ContentFile: a regular file of at most
// ContentBounds::Video) and read as an MP4 container only, through the opened file: FFmpeg never opens a
// path itself, so a playlist or a concat list in a video's place cannot lead it to other files. Pictures
// larger than MaxPictureSide on either side are refused at opening,
// every picture is converted from its own size and format (a stream that changes size mid-way is scaled to
// the size it opened with), and sound whose format differs from what the stream announced is skipped.
class VideoDecoder
{
public:
    static constexpr int OpenOk = 0;
    static constexpr int OpenUnusable = 1;  // no usable stream, decoder or converter
    static constexpr int OpenNotFound = 2;  // the file cannot be opened or demuxed
    static constexpr int MaxPictureSide = 4096;

    struct Rational
    {
        int num = 0;
        int den = 0;
    };

    VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;
    ~VideoDecoder();

    // OpenOk, or OpenUnusable / OpenNotFound (everything is released then; GetOpenFailure says why).
    int Open(const std::filesystem::path& path, bool withSound);
    // Why the last Open failed, in the decoder's words; empty after one that succeeded.
    const std::string& GetOpenFailure() const { return openFailure; }
    // 0 when a picture is ready in the converted frame; -1 at the end of the stream or on a read error,
    // until Seek. At the end of the file the decoder first gives back every picture it still holds.
    int DecodeNextFrame();
    // Decodes once (the picture size is known afterwards when the stream has a picture); always true.
    bool DecodeFirstFrame();
    // Writes the converted picture into a mapped texture of that size: RGBA texels with alpha 255 in the
    // top-left corner, every other texel 0, rows at the mapping's pitch. False without a picture
    // converter, destination or room for a row.
    bool CopyFrame(const Kiv::Gpu::MappedSubresource* mapped, int textureWidth, int textureHeight) const;
    // Back to the start of the stream; the progress is 0 until the next picture.
    void Seek();
    // Pictures per second of the video stream (see FrameRateOf); 0 without one.
    double GetFrameRate() const;
    // Time of the last picture over the file's duration, in [0, 1]; 0 when the duration is unknown.
    float GetProgress() const;
    // Queues the buffer's bytes on the sound output, opening it at the first call.
    void PlayAudio(const SoundBuffer& buffer);
    // Release, then the sound output is stopped and deleted.
    void Close();
    // Frees every FFmpeg object and the picture buffer.
    void Release();

    // The size of the last decoded picture; 0 before the first.
    int GetPictureWidth() const { return pictureWidth; }
    int GetPictureHeight() const { return pictureHeight; }
    const std::string& GetPath() const { return path; }
    const SoundBuffer& GetSoundBuffer() const { return soundBuffer; }
    const WaveOutRing* GetSoundOutput() const { return soundOutput.get(); }

    // The average rate when both its parts are non-zero, else the stream's base rate under the same rule,
    // else the inverse of the time base when both its parts are non-zero, else 0.
    static double FrameRateOf(Rational average, Rational base, Rational timeBase);
    // The time of a picture (its time stamp in the stream's time base) over the file's duration in
    // microseconds, clamped to [0, 1]; 0 for an unknown (negative) or zero duration or time base.
    static float ProgressOf(Rational timeBase, std::int64_t pts, std::int64_t durationMicroseconds);

    // Opens the file and decodes it to its end, copying every picture into a small texture: the one
    // entry point for checking what the reader makes of any file. The number of pictures, or -1 when the
    // file does not open.
    static int DecodeFile(const std::filesystem::path& path, bool withSound);

private:
    bool OpenVideoStream();
    bool OpenAudioStream();
    void ConvertPicture();
    void PlayAudioFrame();
    void DrainAudio();

    AVCodecContext* videoCodec = nullptr;
    AVCodecContext* audioCodec = nullptr;
    SwsContext* converter = nullptr;
    SwrContext* resampler = nullptr;
    Kiv::Platform::RegularFile file;
    AVIOContext* input = nullptr;  // FFmpeg's reads of the file
    AVFormatContext* format = nullptr;
    AVFrame* videoFrame = nullptr;
    AVFrame* convertedFrame = nullptr;
    AVFrame* audioFrame = nullptr;
    AVPacket* packet = nullptr;
    std::string path;
    std::uint8_t* pixelBuffer = nullptr;
    std::int32_t videoStreamIndex = -1;
    std::int32_t audioStreamIndex = -1;
    SoundBuffer soundBuffer;
    std::unique_ptr<WaveOutRing> soundOutput;
    bool soundOpened = false;
    std::string openFailure;

    int convertedWidth = 0;
    int convertedHeight = 0;
    int pictureWidth = 0;
    int pictureHeight = 0;
    std::int64_t lastPts = 0;
    bool draining = false;  // the file is read to its end; the decoders give back what they hold
    bool ended = false;
};
