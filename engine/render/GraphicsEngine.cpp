#include "engine/render/GraphicsEngine.h"

#include <SDL.h>

#include "engine/render/GraphicsCommandList.h"

GraphicsEngine& GraphicsEngine::GetInstance()
{
    static GraphicsEngine instance;
    return instance;
}

GraphicsEngine::~GraphicsEngine() = default;

bool GraphicsEngine::Initialize(SDL_Window* newWindow, bool tracking)
{
    materialTracking = tracking;
    if (newWindow == nullptr)
    {
        return false;
    }
    window = newWindow;
    initialized = true;
    return true;
}

bool GraphicsEngine::InitCommandList(std::string_view name, GraphicsCommandList& commandList)
{
    if (!initialized || commandList.initialized)
    {
        return false;
    }
    commandList.name = name;
    commandList.initialized = true;
    return true;
}

void GraphicsEngine::ExecuteCommandList(GraphicsCommandList&) {}

void GraphicsEngine::SetBackBufferRenderTarget() {}

void GraphicsEngine::Present() {}

GraphicsEngine::ClientSize GraphicsEngine::GetClientSize() const
{
    if (window == nullptr)
    {
        return {};
    }
    int width = 0;
    int height = 0;
    SDL_GetWindowSizeInPixels(window, &width, &height);
    return {static_cast<std::uint32_t>(width > 0 ? width : 0),
            static_cast<std::uint32_t>(height > 0 ? height : 0)};
}

void GraphicsEngine::Resize()
{
    if (!initialized)
    {
        return;
    }
    const ClientSize size = GetClientSize();
    if (size.width == 0 || size.height == 0)
    {
        return;  // a minimised window keeps the old buffers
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
    fullscreenApplied = fullscreenRequested;
    if (window != nullptr)
    {
        // Borderless over the desktop, the way a pop-up window covers the monitor.
        SDL_SetWindowFullscreen(window, fullscreenApplied ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        SDL_ShowWindow(window);
    }
}

void GraphicsEngine::CycleDebugRenderMode(std::int32_t step)
{
    // Wide arithmetic: any step, however large, lands inside 0 to 10.
    const std::int64_t next = (static_cast<std::int64_t>(debugRenderMode) + step) % DebugRenderModeCount;
    debugRenderMode = static_cast<std::int32_t>((next + DebugRenderModeCount) % DebugRenderModeCount);
}
