#pragma once
// The back buffer and its presentation. The back buffer is an ordinary texture (row 0 at the top);
// Present blits it to the window upside down so that the picture shows the right way up.
#include <memory>
#include <string>
#include <string_view>

#include "platform/gpu/Device.h"
#include "platform/gpu/GpuTypes.h"
#include "platform/gpu/Resources.h"

struct SDL_Window;

namespace Kiv::Gpu
{

class Device;

class SwapChain
{
public:
    SwapChain(Device& device, const SwapChainDesc& desc, std::shared_ptr<Texture> backBuffer);

    const SwapChainDesc& Desc() const { return desc_; }
    // The current back buffer. A resize replaces it: views of the old one keep the old texture.
    std::shared_ptr<Texture> GetBuffer() const { return backBuffer_; }
    // Width or height 0 takes the window's drawable size.
    Result ResizeBuffers(uint32_t width, uint32_t height);
    // Owning thread: makes pending objects, shows the back buffer (no-op headless).
    Result Present();
    // Borderless full screen on the window's display, or back to windowed.
    Result SetFullscreen(bool fullscreen);
    bool IsFullscreen() const { return fullscreen_; }
    // Name for debuggers and tests.
    void SetDebugName(std::string_view name) { debugName_.assign(name); }
    const std::string& DebugName() const { return debugName_; }

private:
    Device& device_;
    SwapChainDesc desc_;
    std::shared_ptr<Texture> backBuffer_;
    bool fullscreen_ = false;
    std::string debugName_;
};

}  // namespace Kiv::Gpu
