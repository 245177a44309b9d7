/*
 * Turns elapsed time into decoded pictures and writes them into a dynamic GPU texture. Open must
 * succeed first: it creates the decoder, learns the picture size from a first decode and makes the
 * texture. Update then collects seconds in a running total and, for each frame period contained in
 * it, decodes, maps, copies and unmaps. The playing flag decides whether Update works; the state
 * only tells the owner where playback is.
 */
#include "engine/render/video/VideoTexture.h"

#include <cmath>
#include <string>

#include "engine/assets/RefusedFiles.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/RHIDevice.h"
#include "engine/render/Texture.h"
#include "engine/render/video/VideoDecoder.h"
#include "platform/gpu/Gpu.h"

VideoTexture::VideoTexture() = default;

VideoTexture::~VideoTexture()
{
    // The record holds the view and the GPU texture as well, so it goes first; the later resets
    // give up this object's own hold on them, the view before the texture.
    texture.reset();
    if (decoder != nullptr)
    {
        decoder->Close();
        decoder.reset();
    }
    shaderResourceView.reset();
    gpuTexture.reset();
}

std::int32_t VideoTexture::PowerOfTwoSize(std::int32_t size)
{
    // For 1280 the logarithm is about 10.3, rounded up to 11, giving 2048; 720 gives 1024. The
    // size must be positive, which Open checks before calling.
    const float exponent = std::ceil(std::log(static_cast<float>(size)) / std::log(2.0f));
    return static_cast<std::int32_t>(std::pow(2.0f, exponent));
}

bool VideoTexture::Open(const std::filesystem::path& path, bool withSound, std::string* why)
{
    // A decoder left by a failed attempt also counts as open, so after such a failure a new
    // VideoTexture is needed.
    if (GraphicsEngine::GetInstance().GetDevice() == nullptr || decoder != nullptr)
    {
        return Kiv::RefusedFiles::Refuse(why, "there is no renderer, or the video is open already");
    }
    decoder = std::make_unique<VideoDecoder>();
    if (decoder->Open(path, withSound) != VideoDecoder::OpenOk)
    {
        // The decoder stays with the video until it is deleted.
        return Kiv::RefusedFiles::Refuse(why, decoder->GetOpenFailure());
    }
    // The result is always true and says nothing; the picture size, still 0 when nothing was
    // decoded, is the real test.
    decoder->DecodeFirstFrame();
    videoWidth = decoder->GetPictureWidth();
    videoHeight = decoder->GetPictureHeight();
    // A stream without a picture (sound only, or nothing decodable) has no size to show.
    if (videoWidth <= 0 || videoHeight <= 0)
    {
        return Kiv::RefusedFiles::Refuse(why, "no picture of it can be decoded");
    }
    textureWidth = PowerOfTwoSize(videoWidth);
    textureHeight = PowerOfTwoSize(videoHeight);

    state = VideoState::Playing;
    if (texture == nullptr && !CreateTexture(path))
    {
        return Kiv::RefusedFiles::Refuse(why, "its texture cannot be created");
    }

    // Pictures due within the first 0.1 ms: none for any rate below 10000 per second.
    const bool wasPlaying = playing;
    // Update returns at once unless this flag is set, so it is raised for the call and put back
    // afterwards.
    playing = true;
    elapsed = 0.0001f;
    Update(0.0f);
    elapsed = 0.0f;
    state = VideoState::Idle;
    playing = wasPlaying;
    return true;
}

bool VideoTexture::CreateTexture(const std::filesystem::path& path)
{
    RHIDevice* device = GraphicsEngine::GetInstance().GetDevice();
    auto record = std::make_unique<Texture>();
    const std::string name =
        path.stem().string().empty() ? std::string("Video") : "Video_" + path.stem().string();
    if (!device->CreateTexture(name, static_cast<float>(textureWidth), static_cast<float>(textureHeight),
                               static_cast<std::uint32_t>(Kiv::Gpu::Format::R8G8B8A8_Unorm_Srgb),
                               Kiv::Gpu::BindFlags::ShaderResource, *record, Kiv::Gpu::CpuAccess::Write,
                               static_cast<std::uint32_t>(Kiv::Gpu::Usage::Dynamic)))
    {
        return false;
    }
    record->viewport =
        Texture::Viewport::Covering(static_cast<float>(textureWidth), static_cast<float>(textureHeight));
    // Update maps the texture through these members. They are filled before the record is moved
    // away, as the local pointer is null after that.
    gpuTexture = record->resource;
    shaderResourceView = record->shaderResourceView;
    texture = std::move(record);
    return true;
}

void VideoTexture::Play(bool shouldLoop)
{
    // The decoder is not moved: after the end of the stream it gives no picture until Seek, so a
    // replay needs Rewind first.
    playing = true;
    loop = shouldLoop;
    state = VideoState::Playing;
}

void VideoTexture::Rewind()
{
    playing = true;
    state = VideoState::Idle;
    if (decoder != nullptr)
    {
        decoder->Seek();
    }
}

void VideoTexture::Update(float seconds)
{
    if (!playing || decoder == nullptr)
    {
        return;
    }
    // At 25 pictures per second the period is 0.04 s: an update of 0.1 s from zero decodes two
    // pictures and carries about 0.02 s over. After a long stall, the overdue pictures are decoded
    // one after another in the same call.
    elapsed += seconds;
    const double rate = decoder->GetFrameRate();
    if (!(rate > 0.0))
    {
        return;  // no frame period: no picture is ever due
    }
    const double period = 1.0 / rate;
    const float step = static_cast<float>(1.0 / rate);
    Kiv::Gpu::DeviceContext* context = GraphicsEngine::GetInstance().GetDevice() != nullptr
                                           ? GraphicsEngine::GetInstance().GetDevice()->GetImmediateContext()
                                           : nullptr;
    while (elapsed >= period)
    {
        // Without a texture or device nothing is decoded, but the time is still used up below, so
        // the loop ends and no backlog builds.
        if (gpuTexture != nullptr && shaderResourceView != nullptr && context != nullptr)
        {
            if (decoder->DecodeNextFrame() != 0)
            {
                state = VideoState::Finished;
                // Finished is replaced before Update returns, so the owner of a looping video does
                // not see it.
                if (loop)
                {
                    playing = true;
                    state = VideoState::Idle;
                    decoder->Seek();
                }
            }
            Kiv::Gpu::MappedSubresource mapped;
            if (context->Map(gpuTexture.get(), 0, Kiv::Gpu::MapType::WriteDiscard, &mapped) !=
                Kiv::Gpu::Result::Ok)
            {
                break;  // the time stays; the next update tries again
            }
            decoder->CopyFrame(&mapped, textureWidth, textureHeight);
            context->Unmap(gpuTexture.get(), 0);
        }
        elapsed -= step;
    }
}

float VideoTexture::GetProgress() const
{
    return decoder != nullptr ? decoder->GetProgress() : 0.0f;
}
