#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/render/TextureCache.h"

class GraphicsCommandList;
class Mesh;
struct SDL_Window;

namespace Kiv::Gpu
{
class DepthStencilView;
class Device;
class RenderTargetView;
class SwapChain;
class Texture;
}  // namespace Kiv::Gpu

// The process-wide renderer. What exists so far is what the frame loop needs: the device and swap chain
// of the window, the frame's command list, client size, resize, execution, present, the window mode and
// the debug render mode.
class GraphicsEngine
{
public:
    static constexpr std::int32_t DebugRenderModeCount = 11;

    struct ClientSize
    {
        std::uint32_t width = 0;
        std::uint32_t height = 0;
    };

    static GraphicsEngine& GetInstance();

    GraphicsEngine(const GraphicsEngine&) = delete;
    GraphicsEngine& operator=(const GraphicsEngine&) = delete;

    // Makes the device, the swap chain of the window and the depth buffer. False when any cannot be made.
    bool Initialize(SDL_Window* window, bool materialTracking);
    bool InitCommandList(std::string_view name, GraphicsCommandList& commandList);
    void ExecuteCommandList(GraphicsCommandList& commandList);
    // Binds the back buffer and the depth buffer as the single render target of the immediate context.
    void SetBackBufferRenderTarget();
    void Present();

    // The window's client size in pixels; 0 x 0 without a window.
    ClientSize GetClientSize() const;
    // Makes the swap chain follow the window's client size; nothing before Initialize or while the
    // client area is empty.
    void Resize();

    // Requests only: the change takes effect at ApplyWindowMode, at the end of the frame.
    bool ToggleFullscreen();
    void SetFullscreen(bool fullscreen);
    void ApplyWindowMode();
    // True when the last mode applied is windowed.
    bool IsWindowed() const { return !fullscreenApplied; }
    bool IsWindowModeChangePending() const { return windowModeChangePending; }

    // Steps the debug render mode, wrapping in both directions inside 0 to 10.
    void CycleDebugRenderMode(std::int32_t step);
    std::int32_t GetDebugRenderMode() const { return debugRenderMode; }

    // The text of the debug caption shown over the frame.
    void SetDebugText(std::string_view text) { debugText = text; }
    const std::string& GetDebugText() const { return debugText; }

    // The texture of a DDS asset, loaded once per resolved path: every later request gets the same object.
    // Null when the file cannot be read or holds no texture the device can make; nothing is remembered then.
    std::shared_ptr<Texture> LoadTexture(std::string_view path);
    // Uploads the mesh's vertex and index buffers when they are missing (at its first draw). False when the
    // mesh has no vertices or indices or a buffer cannot be made: the draw is skipped.
    bool CreateMeshBuffers(Mesh& mesh);

    // Releases the targets, the swap chain and the device while the window system that owns the GL
    // context is still up (before SDL shuts down). Every other operation then does nothing.
    void Shutdown();

    bool IsInitialized() const { return device != nullptr; }
    Kiv::Gpu::Device* GetDevice() const { return device.get(); }
    const std::shared_ptr<Kiv::Gpu::Texture>& GetBackBuffer() const { return backBuffer; }

private:
    GraphicsEngine();
    ~GraphicsEngine();

    // The views of the swap chain's current back buffer and a depth buffer of the same size.
    bool CreateTargets();

    SDL_Window* window = nullptr;
    std::unique_ptr<Kiv::Gpu::Device> device;
    std::unique_ptr<Kiv::Gpu::SwapChain> swapChain;
    std::shared_ptr<Kiv::Gpu::Texture> backBuffer;
    std::shared_ptr<Kiv::Gpu::RenderTargetView> backBufferView;
    std::shared_ptr<Kiv::Gpu::Texture> depthBuffer;
    std::shared_ptr<Kiv::Gpu::DepthStencilView> depthView;
    TextureCache textureCache;
    bool windowModeChangePending = false;
    bool fullscreenRequested = false;
    bool fullscreenApplied = false;
    bool materialTracking = false;
    std::int32_t debugRenderMode = 0;
    std::string debugText;
};
