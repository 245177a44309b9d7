#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/render/video/VideoState.h"

class Texture;
class VideoDecoder;

namespace Kiv::Gpu
{
class ShaderResourceView;
class Texture;
}  // namespace Kiv::Gpu

// One video with the dynamic texture its pictures are written into and the timing that paces its
// decoding: one picture per frame period of the stream, however often it is updated.
//
// The texture is sRGB RGBA8 at the smallest powers of two that hold the picture; the picture fills its
// top-left corner and the rest stays 0. Its `Texture` record carries the view the renderer samples and a
// viewport over the whole texture.
class VideoTexture
{
public:
    VideoTexture();
    VideoTexture(const VideoTexture&) = delete;
    VideoTexture& operator=(const VideoTexture&) = delete;
    ~VideoTexture();

    // Opens the file, decodes its first picture and creates the texture at its size. False when the
    // renderer has no device, this video already has a decoder, the file does not open, it has no picture
    // or the texture cannot be made. An opened video is idle until it is played. `why`, when given,
    // receives the reason of a false result.
    bool Open(const std::filesystem::path& path, bool withSound, std::string* why = nullptr);
    // Playing (state 1), looping at the end when asked.
    void Play(bool loop);
    // Idle and back at the start of the stream; the time not yet turned into pictures is kept.
    void Rewind();
    // Adds the seconds and decodes and uploads one picture for every whole frame period they complete.
    // At the end of the stream the state becomes finished (or, looping, idle at the start again) and the
    // last picture is uploaded again.
    void Update(float seconds);
    float GetProgress() const;

    VideoState GetState() const { return state; }
    bool IsPlaying() const { return playing; }
    bool IsLooping() const { return loop; }
    float GetElapsed() const { return elapsed; }
    // The record the renderer draws; null until Open has made the texture.
    const Texture* GetTexture() const { return texture.get(); }
    const VideoDecoder* GetDecoder() const { return decoder.get(); }
    std::int32_t GetVideoWidth() const { return videoWidth; }
    std::int32_t GetVideoHeight() const { return videoHeight; }
    std::int32_t GetTextureWidth() const { return textureWidth; }
    std::int32_t GetTextureHeight() const { return textureHeight; }

    // The smallest power of two not below the size: 2 ^ ceil(log(size) / log(2)) in float arithmetic.
    static std::int32_t PowerOfTwoSize(std::int32_t size);

private:
    bool CreateTexture(const std::filesystem::path& path);

    std::unique_ptr<Texture> texture;
    std::unique_ptr<VideoDecoder> decoder;
    std::shared_ptr<Kiv::Gpu::Texture> gpuTexture;
    std::shared_ptr<Kiv::Gpu::ShaderResourceView> shaderResourceView;
    std::int32_t videoWidth = 0;
    std::int32_t videoHeight = 0;
    float elapsed = 0.0f;
    VideoState state = VideoState::Idle;
    bool playing = false;
    bool loop = false;
    std::int32_t textureWidth = 0;
    std::int32_t textureHeight = 0;
};
