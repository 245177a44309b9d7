#include "engine/render/rive/RiveContext.h"

#include <cstring>

#include "engine/render/RHIDevice.h"
#include "engine/render/Texture.h"
#include "platform/gpu/Gpu.h"
#include "platform/vui/RenderContext.h"

namespace Kiv
{
namespace
{
constexpr std::uint32_t TextureFormat = 28;  // R8G8B8A8_UNORM
constexpr std::uint32_t TextureBindFlags =
    Kiv::Gpu::BindFlags::ShaderResource | Kiv::Gpu::BindFlags::RenderTarget;

// cairo's premultiplied pixels are the words 0xAARRGGBB (bytes B, G, R, A); the texture takes R, G, B, A.
// Word-wise with a size_t index, so the loop vectorises.
void SwapRedAndBlue(const std::uint8_t* source, std::uint32_t stride, std::uint32_t width,
                    std::uint32_t height, std::uint8_t* target)
{
    for (std::uint32_t y = 0; y < height; ++y)
    {
        const std::uint8_t* in = source + static_cast<std::size_t>(y) * stride;
        std::uint8_t* out = target + static_cast<std::size_t>(y) * width * 4;
        for (std::size_t x = 0; x < width; ++x)
        {
            std::uint32_t pixel;
            std::memcpy(&pixel, in + x * 4, 4);
            pixel = (pixel & 0xFF00FF00u) | ((pixel >> 16) & 0xFFu) | ((pixel & 0xFFu) << 16);
            std::memcpy(out + x * 4, &pixel, 4);
        }
    }
}
}  // namespace

RiveContext::RiveContext() = default;

// Render target, texture, frame image, then the renderer (which lives in the frame image).
RiveContext::~RiveContext()
{
    renderTarget.reset();
    texture.reset();
    renderContext.reset();
    renderer = nullptr;
}

bool RiveContext::Initialize(RHIDevice* newDevice, Kiv::Gpu::DeviceContext* context, std::uint32_t width,
                             std::uint32_t height, const RiveContextOptions&)
{
    device = newDevice;
    deviceContext = context;
    if (device == nullptr || deviceContext == nullptr)
    {
        return false;
    }
    renderContext = std::make_unique<Kiv::Vui::RenderContext>();
    Resize(width, height);
    renderer = &renderContext->GetRenderer();
    return renderer != nullptr;
}

void RiveContext::Resize(std::uint32_t width, std::uint32_t height)
{
    if (texture != nullptr && renderTarget != nullptr && renderTarget->width == width &&
        renderTarget->height == height)
    {
        return;  // the texture already has that size
    }
    texture.reset();
    renderTarget.reset();
    if (device == nullptr)
    {
        return;
    }
    auto created = std::make_unique<Texture>();
    if (!device->CreateTexture("Rive_CTX", static_cast<float>(width), static_cast<float>(height),
                               TextureFormat, TextureBindFlags, *created, 0, 0))
    {
        return;
    }
    texture = std::move(created);
    renderTarget = std::make_shared<RenderTarget>();
    renderTarget->width = width;
    renderTarget->height = height;
}

void RiveContext::BeginFrame(std::uint32_t width, std::uint32_t height)
{
    if (renderContext != nullptr)
    {
        renderContext->BeginFrame(width, height, 0);
    }
}

void RiveContext::Flush()
{
    if (renderContext == nullptr)
    {
        return;
    }
    const Kiv::Vui::RenderContext::Image image = renderContext->EndFrame();
    if (renderTarget == nullptr || texture == nullptr)
    {
        return;  // the texture could not be made: nothing to flush into
    }
    if (renderTarget->texture == nullptr)
    {
        renderTarget->texture = texture.get();
    }
    if (image.pixels == nullptr || image.width != renderTarget->width || image.height != renderTarget->height)
    {
        // A frame of another size is not shown; the next frame of the right size is uploaded whole.
        renderTarget->holdsImage = false;
        return;
    }
    if (!image.changed && renderTarget->holdsImage)
    {
        return;
    }
    upload.resize(static_cast<std::size_t>(image.width) * image.height * 4);
    SwapRedAndBlue(image.pixels, image.stride, image.width, image.height, upload.data());
    renderTarget->holdsImage = deviceContext->UpdateSubresource(texture->resource.get(), 0, upload.data(),
                                                                image.width * 4, 0) == Kiv::Gpu::Result::Ok;
    if (renderTarget->holdsImage)
    {
        ++uploads;
    }
}
}  // namespace Kiv
