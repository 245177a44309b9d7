// The two full-screen passes recorded after the frame: an overlay texture (unless the frame's scale-up
// composited it) and the playing video.
#include <string>

#include "engine/render/GraphicsCommandList.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/PipelineState.h"
#include "engine/render/ShaderStageFlags.h"
#include "engine/render/Texture.h"
#include "engine/render/video/VideoTexture.h"

void GraphicsEngine::RenderOverlay(GraphicsCommandList& list, const Texture* texture, std::string_view name)
{
    // Both pointers are cleared before the early return, so they never carry over into a later
    // frame. The composited one is copied first because the test below still needs it.
    const Texture* composited = compositedInterface;
    compositedInterface = nullptr;
    frameInterface = nullptr;
    if (texture == nullptr || device == nullptr || texture == composited)
    {
        return;  // nothing to draw, or the frame's scale-up has drawn it
    }
    list.BeginEvent("Render OVL: " + std::string(name));
    // Bound without a depth buffer, so the overlay covers the picture whatever the scene's depth.
    list.SetRenderTarget(backBuffer.get(), nullptr);
    list.SetPipelineState(GetPipelineState(BuiltInPipeline::CombineOpaque));
    list.SetShaderResources(&texture, 1, 0, ShaderStageFlags::Pixel);
    list.Draw(4);
    list.EndEvent();
}

// A video that is idle or finished, or has no texture yet, leaves the back buffer as it is; in its
// other states the current picture is drawn.
void GraphicsEngine::RenderVideo(GraphicsCommandList& list, const VideoTexture* video)
{
    if (video == nullptr || device == nullptr || video->GetTexture() == nullptr ||
        video->GetState() == VideoState::Idle || video->GetState() == VideoState::Finished)
    {
        return;
    }
    list.BeginEvent("Render video");
    list.SetRenderTarget(backBuffer.get(), nullptr);
    list.SetPipelineState(GetPipelineState(BuiltInPipeline::Video));
    const Texture* picture = video->GetTexture();
    list.SetShaderResources(&picture, 1, 0, ShaderStageFlags::Pixel);
    const ClientSize client = GetClientSize();
    // The pixel shader gets the picture's size and the window's size together, so it can relate
    // one to the other. The client size is read on each call, so a resized window is followed at
    // once.
    const VideoInfoRecord info{static_cast<float>(video->GetVideoWidth()),
                               static_cast<float>(video->GetVideoHeight()), static_cast<float>(client.width),
                               static_cast<float>(client.height)};
    UpdateConstantBuffer(list, ConstantBufferSlot::VideoInfo, &info, sizeof(info),
                         ConstantBufferSlot::VideoInfo, ShaderStageFlags::Pixel);
    list.Draw(4);
    list.EndEvent();
}
