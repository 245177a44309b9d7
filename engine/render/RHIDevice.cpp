/*
 * Creates the GPU device and its swap chain, for a window or headless, and keeps the
 * size-dependent textures in step with the client area. Initialize and InitializeHeadless both
 * make the device first and then hand over to CreateSwapChainAndTargets, which fills the caller's
 * back and depth buffer textures. A null `window` marks headless use, and GetClientSize relies on
 * that to choose where the size comes from. Resize first rebuilds the swap chain and its two
 * targets, and only when that succeeds recreates the G-buffer and the screen textures from the new
 * size.
 */
#include "engine/render/RHIDevice.h"

#include <SDL.h>

#include <algorithm>
#include <array>

#include "engine/render/GBuffer.h"
#include "engine/render/RenderPrecondition.h"
#include "engine/render/Texture.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/SwapChain.h"

using Kiv::Gpu::AdapterDesc;
using Kiv::Gpu::BackendKind;
using Kiv::Gpu::DepthStencilView;
using Kiv::Gpu::Device;
using Kiv::Gpu::DeviceContext;
using Kiv::Gpu::DeviceDesc;
using Kiv::Gpu::EnumerateAdapters;
using Kiv::Gpu::Format;
using Kiv::Gpu::RenderTargetView;
using Kiv::Gpu::Result;
using Kiv::Gpu::ShaderResourceSlotCount;
using Kiv::Gpu::ShaderResourceView;
using Kiv::Gpu::ShaderStage;
using Kiv::Gpu::SwapChainDesc;
using Kiv::Gpu::TextureDesc;
using Kiv::Gpu::UnorderedAccessSlotCount;
using Kiv::Gpu::UnorderedAccessView;
using Kiv::Gpu::ViewDesc;
using Kiv::Gpu::ViewDimension;

namespace
{

// The display the window is on, as a rectangle; false when the window system cannot say.
bool MonitorRect(SDL_Window* window, SDL_Rect& bounds)
{
    // SDL reports a failure as a negative index, which must not be passed on as a display number.
    const int display = SDL_GetWindowDisplayIndex(window);
    return display >= 0 && SDL_GetDisplayBounds(display, &bounds) == 0 && bounds.w > 0 && bounds.h > 0;
}

// Borderless over the whole display, raised above the other windows and shown.
void PlaceOverMonitor(SDL_Window* window, const SDL_Rect& bounds)
{
    // SDL's window size is that of the client area, so only without a border does the window cover
    // the display exactly.
    SDL_SetWindowBordered(window, SDL_FALSE);
    SDL_SetWindowPosition(window, bounds.x, bounds.y);
    SDL_SetWindowSize(window, bounds.w, bounds.h);
    SDL_ShowWindow(window);
    SDL_RaiseWindow(window);
}

}  // namespace

RHIDevice::RHIDevice() = default;

RHIDevice::~RHIDevice() = default;

// The device owns the context, so the pointer is good only until the next initialisation replaces
// the device.
DeviceContext* RHIDevice::GetImmediateContext() const
{
    return device != nullptr ? &device->ImmediateContext() : nullptr;
}

bool RHIDevice::Initialize(SDL_Window* newWindow, Texture& backBuffer, Texture& depthBuffer, bool debug)
{
    return Initialize(newWindow, backBuffer, depthBuffer, debug, BackendKind::Gl);
}

bool RHIDevice::Initialize(SDL_Window* newWindow, Texture& backBuffer, Texture& depthBuffer, bool debug,
                           BackendKind backend)
{
    // The adapter with the most dedicated video memory; one that reports none is never chosen.
    const std::vector<AdapterDesc> adapters = EnumerateAdapters();
    const AdapterDesc* chosen = nullptr;
    std::uint64_t largest = 0;
    for (const AdapterDesc& adapter : adapters)
    {
        if (adapter.dedicatedVideoMemory > largest)
        {
            largest = adapter.dedicatedVideoMemory;
            chosen = &adapter;
        }
    }

    // The swap chain came from the device, so it is let go first. Both go before the checks: after
    // a failed call the old device is gone too, and GetImmediateContext returns null.
    swapChain.reset();
    device.reset();
    // Without an adapter there is no driver to ask for a device; without a window, nothing to show.
    if (chosen == nullptr || newWindow == nullptr)
    {
        return false;
    }
    DeviceDesc desc;
    desc.backend = backend;
    desc.window = newWindow;
    desc.debug = debug;
    if (Device::Create(desc, &device) != Result::Ok)
    {
        // Makes sure that a failed creation leaves null, which the other methods test for.
        device.reset();
        return false;
    }
    device->SetDebugName("Device");
    device->ImmediateContext().SetDebugName("Context");
    window = newWindow;

    SDL_Rect monitor{};
    // When the display is unknown, the window's own position and size stand in for it.
    if (!MonitorRect(window, monitor))
    {
        SDL_GetWindowPosition(window, &monitor.x, &monitor.y);
        SDL_GetWindowSizeInPixels(window, &monitor.w, &monitor.h);
    }
    PlaceOverMonitor(window, monitor);
    // Negative sizes become 0 before the unsigned cast, where -1 would turn into 4294967295.
    // CreateSwapChainAndTargets then refuses the 0.
    return CreateSwapChainAndTargets(static_cast<std::uint32_t>(std::max(monitor.w, 0)),
                                     static_cast<std::uint32_t>(std::max(monitor.h, 0)), backBuffer,
                                     depthBuffer);
}

bool RHIDevice::InitializeHeadless(BackendKind backend, std::uint32_t width, std::uint32_t height,
                                   Texture& backBuffer, Texture& depthBuffer)
{
    swapChain.reset();
    device.reset();
    // Switches GetClientSize to the headless size; a window left from an earlier Initialize would
    // otherwise still supply it.
    window = nullptr;
    if (width == 0 || height == 0)
    {
        return false;
    }
    DeviceDesc desc;
    desc.backend = backend;
    desc.debug = false;
    if (Device::Create(desc, &device) != Result::Ok)
    {
        device.reset();
        return false;
    }
    device->SetDebugName("Device");
    device->ImmediateContext().SetDebugName("Context");
    // Has to be stored before the call below, which reads the size back through GetClientSize.
    headlessWidth = width;
    headlessHeight = height;
    return CreateSwapChainAndTargets(width, height, backBuffer, depthBuffer);
}

// Only records the size. The buffers keep theirs until the next Resize or ResizeSwapChain picks it
// up.
void RHIDevice::SetHeadlessClientSize(std::uint32_t width, std::uint32_t height)
{
    headlessWidth = width;
    headlessHeight = height;
}

// Needs a live device, which both initialisers have just created. A false result can also come
// after the swap chain was made, so it does not mean that `swapChain` is null.
bool RHIDevice::CreateSwapChainAndTargets(std::uint32_t swapWidth, std::uint32_t swapHeight,
                                          Texture& backBuffer, Texture& depthBuffer)
{
    SwapChainDesc desc;
    desc.width = swapWidth;
    desc.height = swapHeight;
    desc.format = Format::R8G8B8A8_Unorm;
    desc.bufferCount = 2;
    if (swapWidth == 0 || swapHeight == 0 || device->CreateSwapChain(desc, &swapChain) != Result::Ok)
    {
        return false;
    }
    swapChain->SetDebugName("Swap Chain");
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // The swap chain has the size passed in, whereas the viewport and the depth buffer take the
    // client size read here. Headless, both are the same numbers.
    GetClientSize(width, height);
    backBuffer.viewport = Texture::Viewport::Covering(static_cast<float>(width), static_cast<float>(height));
    std::shared_ptr<Kiv::Gpu::Texture> buffer = swapChain->GetBuffer();
    std::shared_ptr<RenderTargetView> view;
    if (device->CreateRenderTargetView(buffer, nullptr, &view) != Result::Ok)
    {
        return false;
    }
    view->SetDebugName("BackBuffer RTV");
    // Held as after a resize: the engine reads the back buffer's resource to tell a resize to the size it
    // already has, which the window placed over its display reports in the first frame.
    backBuffer.resource = std::move(buffer);
    backBuffer.renderTargetView = std::move(view);
    return CreateDepthBuffer(width, height, depthBuffer);
}

bool RHIDevice::CreateDepthBuffer(std::uint32_t width, std::uint32_t height, Texture& depthBuffer)
{
    TextureDesc desc;
    desc.width = width;
    desc.height = height;
    // The texture carries no number type of its own; the view below fixes it as 32-bit float
    // depth.
    desc.format = Format::R32_Typeless;
    desc.bindFlags = Kiv::Gpu::BindFlags::DepthStencil;
    std::shared_ptr<Kiv::Gpu::Texture> texture;
    if (width == 0 || height == 0 || device->CreateTexture(desc, nullptr, &texture) != Result::Ok)
    {
        return false;
    }
    texture->SetDebugName("DepthBuffer_T2D");
    ViewDesc viewDesc;
    viewDesc.format = Format::D32_Float;
    viewDesc.dimension = ViewDimension::Texture2D;
    std::shared_ptr<DepthStencilView> view;
    if (device->CreateDepthStencilView(texture, &viewDesc, &view) != Result::Ok)
    {
        return false;
    }
    view->SetDebugName("DepthBuffer_DSV");
    // Written only once texture and view both exist, so a failure above leaves the caller's depth
    // buffer as it came in.
    depthBuffer.resource = std::move(texture);
    depthBuffer.depthStencilView = std::move(view);
    depthBuffer.viewport = Texture::Viewport::Covering(static_cast<float>(width), static_cast<float>(height));
    return true;
}

void RHIDevice::GetClientSize(std::uint32_t& width, std::uint32_t& height) const
{
    // 0 x 0 is the answer without a device, and callers take a zero size as a reason to stop.
    width = 0;
    height = 0;
    if (device == nullptr)
    {
        return;
    }
    if (window == nullptr)
    {
        width = headlessWidth;
        height = headlessHeight;
        return;
    }
    int w = 0;
    int h = 0;
    // Pixels, not window units: on a display scaled by 2, a window of 800 x 600 units can have
    // 1600 x 1200 pixels, and the buffers have to match the pixels.
    SDL_GetWindowSizeInPixels(window, &w, &h);
    width = static_cast<std::uint32_t>(std::max(w, 0));
    height = static_cast<std::uint32_t>(std::max(h, 0));
}

void RHIDevice::Present()
{
    // Does nothing as long as no swap chain exists, so a frame may end before initialisation.
    if (swapChain != nullptr)
    {
        swapChain->Present();  // like a swap chain's present, its result is not examined
    }
}

// The window argument is ignored; the size comes from the window given to Initialize, or from the
// headless size. False has two meanings: up to the size check nothing has been touched, but after
// the release below the targets may be left empty.
bool RHIDevice::ResizeSwapChain(SDL_Window*, Texture& backBuffer, Texture& depthBuffer)
{
    if (swapChain == nullptr || device == nullptr)
    {
        return false;
    }
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    GetClientSize(width, height);
    if (width == 0 || height == 0)
    {
        return false;  // minimised: keep everything as it is
    }

    // Nothing may stay bound to the buffers about to be replaced.
    DeviceContext& immediate = device->ImmediateContext();
    immediate.SetRenderTargets(0, nullptr, nullptr);
    // A null entry empties its slot. The whole range is cleared for each stage because nothing
    // here tells which slots hold the old buffers.
    static constexpr std::array<ShaderResourceView*, ShaderResourceSlotCount> noViews{};
    for (ShaderStage stage :
         {ShaderStage::Vertex, ShaderStage::Pixel, ShaderStage::Geometry, ShaderStage::Compute})
    {
        immediate.SetShaderResources(stage, 0, ShaderResourceSlotCount, noViews.data());
    }
    static constexpr std::array<UnorderedAccessView*, UnorderedAccessSlotCount> noAccess{};
    immediate.SetUnorderedAccessViews(0, UnorderedAccessSlotCount, noAccess.data());
    immediate.ClearState();
    // Submits what was recorded so far, before the textures it may use are released.
    immediate.Flush();

    for (Texture* texture : {&backBuffer, &depthBuffer})
    {
        // Drops every reference the two textures hold, the resource included. A copy of one of
        // these shared pointers kept elsewhere would keep the old buffer alive during
        // ResizeBuffers.
        texture->renderTargetView.reset();
        texture->shaderResourceView.reset();
        texture->unorderedAccessView.reset();
        texture->depthStencilView.reset();
        texture->resource.reset();
    }

    if (swapChain->ResizeBuffers(width, height) != Result::Ok)
    {
        // Both textures stay empty after this return; a later successful resize fills them again.
        return false;
    }
    std::shared_ptr<Kiv::Gpu::Texture> buffer = swapChain->GetBuffer();
    buffer->SetDebugName("BackBuffer_T2D");
    std::shared_ptr<RenderTargetView> view;
    if (device->CreateRenderTargetView(buffer, nullptr, &view) != Result::Ok)
    {
        return false;
    }
    view->SetDebugName("BackBuffer_RTV");
    backBuffer.resource = std::move(buffer);
    backBuffer.renderTargetView = std::move(view);
    backBuffer.viewport = Texture::Viewport::Covering(static_cast<float>(width), static_cast<float>(height));
    // The back buffer is already the new one at this point, so a failure here means a new back
    // buffer without a depth buffer, and Resize goes no further.
    return CreateDepthBuffer(width, height, depthBuffer);
}

void RHIDevice::Resize(SDL_Window* resizedWindow, Texture& backBuffer, Texture& depthBuffer)
{
    if (!ResizeSwapChain(resizedWindow, backBuffer, depthBuffer))
    {
        return;
    }
    // Taken from the viewport that ResizeSwapChain has just set, so all the textures below derive
    // from one and the same size.
    const float width = backBuffer.viewport.width;
    const float height = backBuffer.viewport.height;
    if (gbuffer != nullptr)
    {
        // The cast drops the fraction: a height of 1081 at scale 0.5 gives 540.
        CreateGBuffer(gbufferName, static_cast<std::uint32_t>(width * gbufferWidthScale),
                      static_cast<std::uint32_t>(height * gbufferHeightScale), *gbuffer);
    }
    for (const ScreenTextureEntry& entry : screenTextures)
    {
        // Recreated into the same Texture object, so code that refers to it sees the new one. That
        // object must therefore outlive its entry in `screenTextures`.
        CreateTexture(entry.name, width * entry.widthScale, height * entry.heightScale, entry.format,
                      entry.bindFlags, *entry.texture, entry.cpuAccessFlags, entry.usage);
    }
}

// Changes only the window. The two textures are not used, and the buffers get the new size through
// a separate Resize. The flag is recorded even without a window.
void RHIDevice::SetFullscreen(SDL_Window* target, Texture&, Texture&, bool fullscreenMode)
{
    fullscreen = fullscreenMode;
    if (target == nullptr)
    {
        return;
    }
    if (fullscreenMode)
    {
        // The client rectangle to come back to. It is saved and restored through the same client-area
        // calls: mixing in the frame (an outer rectangle put back as a client one) would move the window
        // by its frame and grow it by the frame's size on every round trip.
        int x = 0;
        int y = 0;
        int w = 0;
        int h = 0;
        SDL_GetWindowPosition(target, &x, &y);
        SDL_GetWindowSize(target, &w, &h);
        // Kept as edges, not as a size: a window at (100, 50) of 800 x 600 is saved as {100, 50,
        // 900, 650}, and the way back computes 900 - 100 = 800 and 650 - 50 = 600.
        savedWindowRect = {x, y, x + w, y + h};
        SDL_Rect monitor{};
        if (MonitorRect(target, monitor))
        {
            PlaceOverMonitor(target, monitor);
        }
    }
    else
    {
        // Back to a framed window at the saved client rectangle. Before any switch to full screen that
        // rectangle is empty; the window then keeps its place and size.
        SDL_SetWindowBordered(target, SDL_TRUE);
        if (savedWindowRect.right > savedWindowRect.left && savedWindowRect.bottom > savedWindowRect.top)
        {
            SDL_SetWindowPosition(target, savedWindowRect.left, savedWindowRect.top);
            SDL_SetWindowSize(target, savedWindowRect.right - savedWindowRect.left,
                              savedWindowRect.bottom - savedWindowRect.top);
        }
    }
    // Needed on the way back to a framed window and when no display was found; PlaceOverMonitor
    // has otherwise shown it already.
    SDL_ShowWindow(target);
}
