#include "engine/render/GraphicsEngine.h"

#include <SDL.h>

#include "engine/assets/AssetRoots.h"
#include "engine/render/GraphicsCommandList.h"
#include "engine/render/Mesh.h"
#include "platform/gpu/Gpu.h"

using namespace Kiv::Gpu;

GraphicsEngine& GraphicsEngine::GetInstance()
{
    static GraphicsEngine instance;
    return instance;
}

GraphicsEngine::GraphicsEngine() = default;

GraphicsEngine::~GraphicsEngine() = default;

bool GraphicsEngine::Initialize(SDL_Window* newWindow, bool tracking)
{
    materialTracking = tracking;
    if (newWindow == nullptr)
    {
        return false;
    }
    DeviceDesc desc;
    desc.backend = BackendKind::Gl;
    desc.window = newWindow;
    desc.debug = false;
    std::unique_ptr<Device> newDevice;
    if (Device::Create(desc, &newDevice) != Result::Ok)
    {
        return false;
    }
    std::unique_ptr<SwapChain> newSwapChain;
    if (newDevice->CreateSwapChain(SwapChainDesc{}, &newSwapChain) != Result::Ok)
    {
        return false;
    }
    device = std::move(newDevice);
    swapChain = std::move(newSwapChain);
    window = newWindow;
    return CreateTargets();
}

std::shared_ptr<::Texture> GraphicsEngine::LoadTexture(std::string_view path)
{
    if (device == nullptr)
    {
        return nullptr;
    }
    return textureCache.Load(*device, ResolveAssetPath(path));
}

bool GraphicsEngine::CreateMeshBuffers(Mesh& mesh)
{
    return device != nullptr && mesh.CreateBuffers(*device);
}

void GraphicsEngine::Shutdown()
{
    textureCache.Clear();
    depthView.reset();
    depthBuffer.reset();
    backBufferView.reset();
    backBuffer.reset();
    swapChain.reset();
    device.reset();
    window = nullptr;
}

bool GraphicsEngine::CreateTargets()
{
    backBuffer = swapChain->GetBuffer();
    backBufferView.reset();
    depthView.reset();
    depthBuffer.reset();
    if (device->CreateRenderTargetView(backBuffer, nullptr, &backBufferView) != Result::Ok)
    {
        return false;
    }
    TextureDesc depthDesc;
    depthDesc.width = swapChain->Desc().width;
    depthDesc.height = swapChain->Desc().height;
    depthDesc.format = Format::D24_Unorm_S8_Uint;
    depthDesc.bindFlags = BindFlags::DepthStencil;
    if (device->CreateTexture(depthDesc, nullptr, &depthBuffer) != Result::Ok)
    {
        return false;
    }
    return device->CreateDepthStencilView(depthBuffer, nullptr, &depthView) == Result::Ok;
}

bool GraphicsEngine::InitCommandList(std::string_view name, GraphicsCommandList& commandList)
{
    if (device == nullptr || commandList.context != nullptr)
    {
        return false;
    }
    if (device->CreateDeferredContext(&commandList.context) != Result::Ok)
    {
        return false;
    }
    commandList.name = name;
    return true;
}

void GraphicsEngine::ExecuteCommandList(GraphicsCommandList& commandList)
{
    if (device != nullptr && commandList.recorded != nullptr)
    {
        device->ImmediateContext().ExecuteCommandList(*commandList.recorded, false);
    }
}

void GraphicsEngine::SetBackBufferRenderTarget()
{
    if (device != nullptr)
    {
        RenderTargetView* views[] = {backBufferView.get()};
        device->ImmediateContext().SetRenderTargets(1, views, depthView.get());
    }
}

void GraphicsEngine::Present()
{
    if (swapChain != nullptr)
    {
        swapChain->Present();
    }
}

GraphicsEngine::ClientSize GraphicsEngine::GetClientSize() const
{
    if (window == nullptr)
    {
        return {};
    }
    int width = 0;
    int height = 0;
    SDL_GL_GetDrawableSize(window, &width, &height);
    return {static_cast<std::uint32_t>(width > 0 ? width : 0),
            static_cast<std::uint32_t>(height > 0 ? height : 0)};
}

void GraphicsEngine::Resize()
{
    if (device == nullptr)
    {
        return;
    }
    const ClientSize size = GetClientSize();
    if (size.width == 0 || size.height == 0)
    {
        return;  // a minimised window keeps the old buffers
    }
    if (size.width == swapChain->Desc().width && size.height == swapChain->Desc().height)
    {
        return;
    }
    // Unbind the old targets before they are replaced.
    device->ImmediateContext().SetRenderTargets(0, nullptr, nullptr);
    if (swapChain->ResizeBuffers(size.width, size.height) == Result::Ok)
    {
        CreateTargets();
    }
}

bool GraphicsEngine::ToggleFullscreen()
{
    fullscreenRequested = !fullscreenRequested;
    windowModeChangePending = true;
    return fullscreenRequested;
}

void GraphicsEngine::SetFullscreen(bool fullscreen)
{
    windowModeChangePending = true;
    fullscreenRequested = fullscreen;
}

void GraphicsEngine::ApplyWindowMode()
{
    if (!windowModeChangePending)
    {
        return;
    }
    windowModeChangePending = false;
    if (swapChain == nullptr)
    {
        fullscreenApplied = fullscreenRequested;  // no window yet: only the flag
        return;
    }
    if (swapChain->SetFullscreen(fullscreenRequested) == Result::Ok)
    {
        fullscreenApplied = swapChain->IsFullscreen();
    }
    SDL_ShowWindow(window);
}

void GraphicsEngine::CycleDebugRenderMode(std::int32_t step)
{
    // Wide arithmetic: any step, however large, lands inside 0 to 10.
    const std::int64_t next = (static_cast<std::int64_t>(debugRenderMode) + step) % DebugRenderModeCount;
    debugRenderMode = static_cast<std::int32_t>((next + DebugRenderModeCount) % DebugRenderModeCount);
}
