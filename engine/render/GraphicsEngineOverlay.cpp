// The two full-screen passes recorded after the frame: an overlay texture and the playing video.
#include <string>

#include "engine/core/NotYetBuilt.h"
#include "engine/render/GraphicsCommandList.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/PipelineState.h"
#include "engine/render/ShaderStageFlags.h"
#include "engine/render/Texture.h"

void GraphicsEngine::RenderOverlay(GraphicsCommandList& list, const Texture* texture, std::string_view name)
{
    if (texture == nullptr || device == nullptr)
    {
        return;
    }
    list.BeginEvent("Render OVL: " + std::string(name));
    list.SetRenderTarget(backBuffer.get(), nullptr);
    list.SetPipelineState(GetPipelineState(BuiltInPipeline::CombineOpaque));
    list.SetShaderResources(&texture, 1, 0, ShaderStageFlags::Pixel);
    list.Draw(4);
    list.EndEvent();
}

void GraphicsEngine::RenderVideo(GraphicsCommandList& list, const VideoTexture* video)
{
    constexpr std::int32_t Idle = 0;
    constexpr std::int32_t Finished = 2;
    if (video == nullptr || device == nullptr)
    {
        return;
    }
    const Kiv::NotYetBuilt::VideoFrame frame = Kiv::NotYetBuilt::DescribeVideo(video);
    if (frame.state == Idle || frame.state == Finished)
    {
        return;
    }
    list.BeginEvent("Render video");
    list.SetRenderTarget(backBuffer.get(), nullptr);
    list.SetPipelineState(GetPipelineState(BuiltInPipeline::Video));
    list.SetShaderResources(&frame.texture, 1, 0, ShaderStageFlags::Pixel);
    const ClientSize client = GetClientSize();
    const VideoInfoRecord info{static_cast<float>(frame.width), static_cast<float>(frame.height),
                               static_cast<float>(client.width), static_cast<float>(client.height)};
    UpdateConstantBuffer(list, ConstantBufferSlot::VideoInfo, &info, sizeof(info),
                         ConstantBufferSlot::VideoInfo, ShaderStageFlags::Pixel);
    list.Draw(4);
    list.EndEvent();
}
