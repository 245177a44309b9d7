#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/vui/Renderer.h"
#include "platform/vui/Transform2D.h"

using cairo_t = struct _cairo;
using cairo_surface_t = struct _cairo_surface;

namespace Kiv::Vui
{
class ArtboardContent;

// The frame image the interface draws into: premultiplied 32-bit pixels in memory (bytes B, G, R, A),
// top row first. A frame records what is drawn (which artboard state, under which transform); while a
// frame repeats the previous one draw for draw, nothing is rasterised and the image is reported unchanged,
// so an interface at rest costs neither drawing nor an upload. Main thread only.
class RenderContext
{
public:
    struct Image
    {
        const std::uint8_t* pixels = nullptr;
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        std::uint32_t stride = 0;  // bytes per row
        bool changed = false;      // differs from the image the previous frame ended with
    };

    RenderContext();
    ~RenderContext();
    RenderContext(const RenderContext&) = delete;
    RenderContext& operator=(const RenderContext&) = delete;

    // Starts a frame of the size, cleared to the colour (ARGB, straight alpha). A size of 0 draws nothing.
    void BeginFrame(std::uint32_t width, std::uint32_t height, std::uint32_t clearColor);
    Renderer& GetRenderer() { return renderer; }
    // Ends the frame; no pixels without a begun frame.
    Image EndFrame();

    // Frames that had to be rasterised (tests and benchmarks watch the skipping).
    std::uint64_t RasterizedFrames() const { return rasterizedFrames; }

    // Renderer access.
    void Draw(const std::shared_ptr<ArtboardContent>& content, const Transform2D& transform);

private:
    struct Entry
    {
        std::shared_ptr<ArtboardContent> content;
        std::uint64_t revision = 0;
        Transform2D transform;
        bool operator==(const Entry& other) const
        {
            return content == other.content && revision == other.revision && transform == other.transform;
        }
    };

    void Clear();
    void Rasterize(const Entry& entry);
    // From lazy to drawing: the surface is cleared and the frame's draws so far are rasterised.
    void StopRepeating();

    Renderer renderer;
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t clearColor = 0;
    bool frameOpen = false;
    bool repeating = false;     // every draw of this frame so far equals the previous frame's
    bool surfaceValid = false;  // the surface holds the image the previous frame ended with
    bool rasterizedThisFrame = false;
    std::vector<Entry> entries;
    std::vector<Entry> previous;
    std::uint64_t rasterizedFrames = 0;
};
}  // namespace Kiv::Vui
