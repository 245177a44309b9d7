/*
 * Owns the back buffer texture and carries out its resize, presentation and full-screen switch
 * through the device. A resize changes the members only once the new texture exists, so a failed
 * call leaves the old buffer and size in use. Without a window the device is headless: a resize
 * must then give both sides, and Present passes a 0 x 0 target size to the backend.
 */
#include "platform/gpu/SwapChain.h"

#include <SDL2/SDL.h>

#include "platform/gpu/DeviceCore.h"
#include "platform/gpu/ErrorState.h"

namespace Kiv::Gpu
{

SwapChain::SwapChain(Device& device, const SwapChainDesc& desc, std::shared_ptr<Texture> backBuffer)
    : device_(device), desc_(desc), backBuffer_(std::move(backBuffer))
{
}

Result SwapChain::ResizeBuffers(uint32_t width, uint32_t height)
{
    // Each side is filled in on its own: 0 x 720 with a drawable size of 1920 x 1080 becomes 1920
    // x 720.
    if ((width == 0 || height == 0) && device_.Window() != nullptr)
    {
        int w = 0;
        int h = 0;
        SDL_GL_GetDrawableSize(device_.Window(), &w, &h);
        width = width == 0 ? static_cast<uint32_t>(w) : width;
        height = height == 0 ? static_cast<uint32_t>(h) : height;
    }
    // A side can still be 0 here, when there is no window or its drawable size is itself 0.
    if (width == 0 || height == 0)
    {
        return SetError(Result::InvalidArgument, "swap chain size must be at least 1 x 1");
    }
    TextureDesc t;
    t.width = width;
    t.height = height;
    t.format = desc_.format;
    t.bindFlags = BindFlags::RenderTarget | BindFlags::ShaderResource;
    std::shared_ptr<Texture> texture;
    const Result result = device_.CreateTexture(t, nullptr, &texture);
    if (result != Result::Ok)
    {
        return result;
    }
    backBuffer_ = std::move(texture);
    desc_.width = width;
    desc_.height = height;
    return Result::Ok;
}

Result SwapChain::Present()
{
    DeviceCore& core = device_.Core();
    // Checked first, so that a call from another thread touches neither the pending work nor the
    // backend.
    if (!core.IsOwnerThread())
    {
        return SetError(Result::WrongThread, "present runs on the device's thread");
    }
    core.DrainPending();
    if (core.backend == nullptr)
    {
        return SetError(Result::DeviceLost, "device is shut down");
    }
    int w = 0;
    int h = 0;
    if (device_.Window() != nullptr)
    {
        SDL_GL_GetDrawableSize(device_.Window(), &w, &h);
    }
    core.backend->Present(backBuffer_.get(), w, h);
    return Result::Ok;
}

Result SwapChain::SetFullscreen(bool fullscreen)
{
    SDL_Window* window = device_.Window();
    if (window == nullptr)
    {
        fullscreen_ = fullscreen;  // headless: only the flag
        return Result::Ok;
    }
    // SDL returns 0 on success, and only then is the flag below changed, so IsFullscreen keeps
    // reporting the last mode that was accepted.
    if (SDL_SetWindowFullscreen(window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
    {
        return SetError(Result::InvalidCall, std::string("full-screen switch refused: ") + SDL_GetError());
    }
    fullscreen_ = fullscreen;
    return Result::Ok;
}

}  // namespace Kiv::Gpu
