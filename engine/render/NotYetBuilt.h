#pragma once

class GraphicsCommandList;
class VideoTexture;

// The renderer's calls into parts of the renderer that are not built yet. Each entry goes when its part
// lands; the README's "Not yet" section lists what is still here.
namespace Kiv::NotYetBuilt
{
// The frame's video pass (the current picture drawn over the back buffer).
inline void RenderVideo(GraphicsCommandList&, const VideoTexture*) {}
}  // namespace Kiv::NotYetBuilt
