#pragma once
#include <cstdint>

class Texture;
class VideoTexture;

// The one place where the engine core calls subsystems whose libraries are not built yet. Each entry
// moves to its subsystem when that lands; the README's "Not yet" section lists what is still here.
namespace Kiv::NotYetBuilt
{
// The empty state-machine library (asset library).
void CreateStateMachineLibrary();

// The interface render context: made at the client size, resized with the window, one frame begun before
// the physics step and flushed after present (interface library).
bool InitializeRiveContext(std::uint32_t width, std::uint32_t height);
void ResizeRiveContext(std::int32_t width, std::int32_t height);
void BeginRiveFrame(std::uint32_t width, std::uint32_t height);
void FlushRiveContext();

// The video manager (renderer).
void CreateVideoManager();

// What the renderer draws of a video: its state (0 idle, 1 playing, 2 finished), its texture and its
// picture size; until videos land there is none (state 0).
struct VideoFrame
{
    std::int32_t state = 0;
    const Texture* texture = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
};
VideoFrame DescribeVideo(const VideoTexture* video);
}  // namespace Kiv::NotYetBuilt
