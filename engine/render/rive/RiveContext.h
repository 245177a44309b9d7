#pragma once
#include <cstdint>
#include <memory>
#include <vector>

class RHIDevice;
class Texture;

namespace Kiv::Gpu
{
class DeviceContext;
}

namespace Kiv::Vui
{
class RenderContext;
class Renderer;
}  // namespace Kiv::Vui

namespace Kiv
{
// Options of the interface render context; the engine passes the defaults and nothing reads them yet.
struct RiveContextOptions
{
};

// The engine service that renders the vector interface: the frame image scenes draw into (through its
// renderer) and the engine texture "Rive_CTX" of the client size, which Flush fills with the frame's
// image and the game's render composites over the scene (premultiplied alpha). Main thread only.
class RiveContext
{
public:
    // What the texture and its content are: the size it was made at, and whether it holds an upload.
    struct RenderTarget
    {
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        Texture* texture = nullptr;  // given at the first flush
        bool holdsImage = false;
    };

    RiveContext();
    ~RiveContext();
    RiveContext(const RiveContext&) = delete;
    RiveContext& operator=(const RiveContext&) = delete;

    // Keeps the device and its immediate context, makes the frame image and the texture at the size, then
    // the renderer; false without a device or a context.
    bool Initialize(RHIDevice* device, Kiv::Gpu::DeviceContext* context, std::uint32_t width,
                    std::uint32_t height, const RiveContextOptions& options = {});
    // Drops the texture and the render target, then makes both at the new size; when the texture cannot
    // be made (a side of 0) there is no render target until a later resize succeeds.
    void Resize(std::uint32_t width, std::uint32_t height);
    // Starts the frame scenes draw into this frame, cleared to transparent.
    void BeginFrame(std::uint32_t width, std::uint32_t height);
    // Uploads the frame's image into the texture. Nothing happens without a render target, and the upload
    // is skipped when the image equals the one the texture already holds.
    void Flush();

    Kiv::Vui::Renderer* GetRenderer() const { return renderer; }
    Kiv::Vui::RenderContext* GetRenderContext() const { return renderContext.get(); }
    Texture* GetTexture() const { return texture.get(); }
    const RenderTarget* GetRenderTarget() const { return renderTarget.get(); }
    // Uploads made so far (tests and benchmarks watch the skipping).
    std::uint64_t GetUploadCount() const { return uploads; }

private:
    RHIDevice* device = nullptr;
    Kiv::Gpu::DeviceContext* deviceContext = nullptr;
    Kiv::Vui::Renderer* renderer = nullptr;
    std::unique_ptr<Kiv::Vui::RenderContext> renderContext;
    std::unique_ptr<Texture> texture;
    std::shared_ptr<RenderTarget> renderTarget;
    std::vector<std::uint8_t> upload;  // the frame in the texture's byte order, reused
    std::uint64_t uploads = 0;
};
}  // namespace Kiv
