// The full-screen passes of the frame: the ambient-occlusion chain after the G-buffer, the bloom chain after
// the particles, and the final composite (bloom and volumetric fog, tone mapping with the colour-grading
// table and anti-aliasing, or the plain tone mapping of the debug views).
#include "engine/render/FrameFolds.h"
#include "engine/render/GraphicsCommandList.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/PipelineState.h"
#include "engine/render/ShaderStageFlags.h"
#include "engine/render/Texture.h"

namespace
{
constexpr std::uint32_t VS = ShaderStageFlags::Vertex;
constexpr std::uint32_t GS = ShaderStageFlags::Geometry;
constexpr std::uint32_t CS = ShaderStageFlags::Compute;
constexpr std::uint32_t PS = ShaderStageFlags::Pixel;

constexpr std::uint32_t OverridePixel = PipelineOverrideFlags::PixelShader;
constexpr std::uint32_t OverrideVertexPixel = PipelineOverrideFlags::VertexShader | OverridePixel;
constexpr std::uint32_t OverrideRasterPixel = PipelineOverrideFlags::RasterizerState | OverridePixel;
constexpr std::uint32_t OverridePixelBlend = OverridePixel | PipelineOverrideFlags::BlendState;

constexpr std::uint32_t BlueNoiseRegister = 96;
constexpr std::uint32_t AmbientOcclusionRegister = 97;
constexpr std::uint32_t BloomRegister = 4;  // the tone mapping's blurred bright light
}  // namespace

void GraphicsEngine::DrawFullscreenPass(GraphicsCommandList& list, std::string_view name,
                                        const PipelineState& state, Texture* target,
                                        const FullscreenInput* inputs, std::int32_t inputCount,
                                        std::uint32_t stages, std::uint32_t overrideFlags, bool clearTarget)
{
    if (target == nullptr)
    {
        return;
    }
    if (fullscreenPassLog != nullptr)
    {
        FullscreenPassCall call{name, &state, target, nullptr, -1, stages, overrideFlags, clearTarget};
        if (inputs != nullptr && inputCount > 0 && inputs[0].count > 0 && inputs[0].textures != nullptr)
        {
            call.input = inputs[0].textures[0];
            call.inputRegister = inputs[0].firstRegister;
        }
        fullscreenPassLog->push_back(call);
    }
    list.ClearPipelineOverride();
    if (inputs == nullptr && clearTarget)
    {
        list.SetRenderTarget(nullptr, nullptr);
        list.ClearRenderTarget(*target);
    }
    list.SetRenderTarget(target, nullptr);
    if (overrideFlags != 0)
    {
        list.SetPipelineOverride(state, overrideFlags);
    }
    list.SetPipelineState(state);
    std::int64_t total = 0;
    for (std::int32_t i = 0; inputs != nullptr && i < inputCount; ++i)
    {
        total += inputs[i].count > 0 ? inputs[i].count : 0;
    }
    const bool bound = total > 0;
    if (bound)
    {
        for (std::int32_t i = 0; i < inputCount; ++i)
        {
            if (inputs[i].count > 0)
            {
                list.SetShaderResources(inputs[i].textures, static_cast<std::uint32_t>(inputs[i].count),
                                        static_cast<std::uint32_t>(inputs[i].firstRegister), stages);
            }
        }
    }
    list.Draw(4);
    if (bound)
    {
        for (std::int32_t i = 0; i < inputCount; ++i)
        {
            if (inputs[i].count > 0)
            {
                list.UnbindShaderResources(static_cast<std::uint32_t>(inputs[i].firstRegister),
                                           static_cast<std::uint32_t>(inputs[i].count), stages);
            }
        }
    }
}

void GraphicsEngine::DrawOneInputPass(GraphicsCommandList& list, std::string_view name,
                                      BuiltInPipeline pipeline, const Texture* input,
                                      std::uint32_t inputRegister, ScreenTarget target, std::uint32_t stages,
                                      std::uint32_t overrideFlags)
{
    DrawOneInputPass(list, name, GetPipelineState(pipeline), input, inputRegister, target, stages,
                     overrideFlags);
}

void GraphicsEngine::DrawOneInputPass(GraphicsCommandList& list, std::string_view name,
                                      const PipelineState& state, const Texture* input,
                                      std::uint32_t inputRegister, ScreenTarget target, std::uint32_t stages,
                                      std::uint32_t overrideFlags)
{
    const Texture* textures[1] = {input};
    const FullscreenInput group{textures, 1, static_cast<std::int32_t>(inputRegister)};
    DrawFullscreenPass(list, name, state, GetScreenTarget(target), &group, 1, stages, overrideFlags, false);
}

void GraphicsEngine::UploadBloomRecord(GraphicsCommandList& list, const BloomRecord& record)
{
    UpdateConstantBuffer(list, ConstantBufferSlot::Bloom, &record, sizeof(record), ConstantBufferSlot::Bloom,
                         PS);
}

void GraphicsEngine::RenderAmbientOcclusion(GraphicsCommandList& list)
{
    Texture* half = GetScreenTarget(ScreenTarget::Half);
    Texture* quarterA = GetScreenTarget(ScreenTarget::QuarterA);
    Texture* quarterB = GetScreenTarget(ScreenTarget::QuarterB);
    {
        list.BeginEvent("SSAO Render");
        DrawOneInputPass(list, "SSAO Render", BuiltInPipeline::Ssao, blueNoiseTexture.get(),
                         BlueNoiseRegister, ScreenTarget::Half, GS | PS, OverridePixel);
        list.EndEvent();
    }
    {
        constexpr std::string_view smoothing = "SSAO - Resample->blur smoothing";
        list.BeginEvent(smoothing);
        DrawOneInputPass(list, smoothing, BuiltInPipeline::Resampler, half, 0, ScreenTarget::QuarterA, PS,
                         OverridePixel);
        UploadBloomRecord(list, BloomRecord{0, {0.0f, 0.0f, 0.0f}});
        DrawOneInputPass(list, smoothing, BuiltInPipeline::GaussianBlur, quarterA, 0, ScreenTarget::QuarterB,
                         VS | PS, OverridePixel);
        UploadBloomRecord(list, BloomRecord{1, {0.0f, 0.0f, 0.0f}});
        DrawOneInputPass(list, smoothing, BuiltInPipeline::GaussianBlur, quarterB, 0, ScreenTarget::QuarterA,
                         VS | PS, OverridePixel);
        DrawOneInputPass(list, smoothing, BuiltInPipeline::Resampler, quarterA, 0, ScreenTarget::Half, PS,
                         OverrideVertexPixel);
        list.EndEvent();
    }
    // The lighting reads the result from "halfTex". Nothing reads the copy at the frame's size, which the
    // bloom chain overwrites before anything else touches it; the folded frame leaves it out.
    if (!Folds(FrameFold::OcclusionCopy))
    {
        constexpr std::string_view upsample = "SSAO Final Up->sample";
        list.BeginEvent(upsample);
        DrawOneInputPass(list, upsample, BuiltInPipeline::Resampler, half, 0, ScreenTarget::Luminance, PS,
                         OverridePixel);
        list.EndEvent();
    }
}

void GraphicsEngine::RenderBloom(GraphicsCommandList& list)
{
    BloomRecord bloom{0, {0.15f, 1.0f, 1.1f}};
    UploadBloomRecord(list, bloom);
    list.UnbindShaderResources(AmbientOcclusionRegister, 1, PS);
    list.UnbindShaderResources(0, 1, PS);
    const Texture* hdr = GetScreenTarget(ScreenTarget::Hdr);
    const Texture* luminance = GetScreenTarget(ScreenTarget::Luminance);
    const Texture* half = GetScreenTarget(ScreenTarget::Half);
    const Texture* quarterA = GetScreenTarget(ScreenTarget::QuarterA);
    const Texture* quarterB = GetScreenTarget(ScreenTarget::QuarterB);
    constexpr std::string_view name = "Bloom";
    const bool folded = Folds(FrameFold::Bloom);
    // Folded, the bright part goes straight into the half-size target and the blur ends there, where the
    // tone mapping reads it and adds it to the lit scene: each does its resampling itself, so no pass at the
    // frame's size stands between them, and the lit scene is not read and written again to add it.
    if (folded)
    {
        DrawOneInputPass(list, name, GetPipelineState(PipelineVariant::BrightDownsample), hdr, 0,
                         ScreenTarget::Half, PS, OverridePixel);
    }
    else
    {
        DrawOneInputPass(list, name, BuiltInPipeline::Luminance, hdr, 0, ScreenTarget::Luminance, PS,
                         OverridePixel);
        DrawOneInputPass(list, name, BuiltInPipeline::Resampler, luminance, 0, ScreenTarget::Half, PS,
                         OverridePixel);
    }
    DrawOneInputPass(list, name, BuiltInPipeline::Resampler, half, 0, ScreenTarget::QuarterA, PS,
                     OverridePixel);
    bloom.blurStep = 0;
    UploadBloomRecord(list, bloom);
    DrawOneInputPass(list, name, BuiltInPipeline::GaussianBlur, quarterA, 0, ScreenTarget::QuarterB, PS,
                     OverrideRasterPixel);
    bloom.blurStep = 1;
    UploadBloomRecord(list, bloom);
    DrawOneInputPass(list, name, BuiltInPipeline::GaussianBlur, quarterB, 0, ScreenTarget::QuarterA, PS,
                     OverrideRasterPixel);
    DrawOneInputPass(list, name, BuiltInPipeline::Resampler, quarterA, 0, ScreenTarget::Half, PS,
                     OverridePixel);
    if (!folded)
    {
        DrawOneInputPass(list, name, BuiltInPipeline::Resampler, half, 0, ScreenTarget::Luminance, PS,
                         OverridePixel);
        DrawOneInputPass(list, name, BuiltInPipeline::Combine, luminance, 0, ScreenTarget::Hdr, PS,
                         OverridePixelBlend);
    }
    list.UnbindRenderTargets();
}

const Texture* GraphicsEngine::ToneMappingBloom() const
{
    return debugRenderMode == 0 && Folds(FrameFold::Bloom) ? GetScreenTarget(ScreenTarget::Half) : nullptr;
}

const PipelineState& GraphicsEngine::ToneMappingPipeline() const
{
    if (chargeEffect)
    {
        return GetPipelineState(BuiltInPipeline::ToneMapping);
    }
    // Without a table the grading leaves every colour as it is, and a normal frame shows no debug view.
    return frameVisuals.colourGradingTable == nullptr && debugRenderMode == 0
               ? GetPipelineState(PipelineVariant::ToneMappingPlain)
               : GetPipelineState(PipelineVariant::ToneMappingNoCharge);
}

void GraphicsEngine::RenderFinalComposite(GraphicsCommandList& list)
{
    const Texture* hdr = GetScreenTarget(ScreenTarget::Hdr);
    const Texture* grading = frameVisuals.colourGradingTable.get();
    if (!volumetricFogEnabled || debugRenderMode != 0)
    {
        // The debug views: no fog, no speed lines, no anti-aliasing.
        list.BeginEvent("Skipping fog pass");
        list.ClearPipelineOverride();
        list.SetRenderTarget(backBuffer.get(), nullptr);
        list.SetPipelineState(ToneMappingPipeline());
        const Texture* inputs[5] = {hdr, grading, nullptr, nullptr, ToneMappingBloom()};
        list.SetShaderResources(inputs, 5, 0, PS);
        list.Draw(4);
        list.UnbindShaderResources(BloomRegister, 1, PS);
        list.EndEvent();
        return;
    }

    list.BeginEvent("Volumetric Fog");
    list.ClearPipelineOverride();
    const Texture* fog = Folds(FrameFold::Fog) ? DrawFog(list) : DispatchFog(list);
    // Then tone mapping (the folded bloom added), anti-aliasing and, for a frame drawn below the client
    // size, the scale-up into the back buffer.
    const Texture* inputs[5] = {hdr, grading, fog, speedLinesTexture.get(), ToneMappingBloom()};
    const bool scaled = renderScale < 1.0f;
    if (!scaled && !antiAliasingEnabled)
    {
        list.SetRenderTarget(backBuffer.get(), nullptr);
        list.SetPipelineState(ToneMappingPipeline());
        list.SetShaderResources(inputs, 5, 0, PS);
        list.Draw(4);
        list.UnbindShaderResources(BloomRegister, 1, PS);
        list.EndEvent();
        return;
    }
    Texture* flipFlop = GetScreenTarget(ScreenTarget::FlipFlopBackBuffer);
    if (!Folds(FrameFold::Clears))
    {
        list.ClearRenderTarget(*flipFlop);
    }
    list.SetRenderTarget(flipFlop, nullptr);
    list.SetPipelineState(ToneMappingPipeline());
    list.SetShaderResources(inputs, 5, 0, PS);
    list.Draw(4);
    list.UnbindShaderResources(BloomRegister, 1, PS);
    // Folded, the last pass into the back buffer lays the interface over the picture as it goes when no
    // screen-space text is to be drawn between the two.
    const Texture* overlay =
        Folds(FrameFold::InterfaceInLastPass) && frameInterface != nullptr && !PrepareScreenText()
            ? frameInterface
            : nullptr;
    if (antiAliasingEnabled)
    {
        // A frame below the client size is anti-aliased at its own size, before the scale-up: its edges
        // are found where its pixels are.
        Texture* antiAliased = scaled ? antiAliasedFrame.get() : backBuffer.get();
        list.SetRenderTarget(antiAliased, nullptr);
        list.SetPipelineState(!scaled && overlay != nullptr ? GetPipelineState(PipelineVariant::FxaaInterface)
                                                            : GetPipelineState(BuiltInPipeline::Fxaa));
        BindTexture(list, flipFlop, 0, PS);
        if (!scaled && overlay != nullptr)
        {
            BindTexture(list, overlay, 1, PS);
            compositedInterface = overlay;
        }
        // The anti-aliasing shader reads its buffer at register 0.
        const ClientSize size = GetRenderSize();
        const FxaaRecord fxaa{size.width != 0 ? 1.0f / static_cast<float>(size.width) : 0.0f,
                              size.height != 0 ? 1.0f / static_cast<float>(size.height) : 0.0f,
                              {0.0f, 0.0f}};
        UpdateConstantBuffer(list, ConstantBufferSlot::Fxaa, &fxaa, sizeof(fxaa), 0, PS);
        list.Draw(4);
    }
    if (scaled)
    {
        // One bilinear pass up into the back buffer.
        list.SetRenderTarget(backBuffer.get(), nullptr);
        list.SetPipelineState(overlay != nullptr ? GetPipelineState(PipelineVariant::UpscaleInterface)
                                                 : GetPipelineState(PipelineVariant::Upscale));
        BindTexture(list, antiAliasingEnabled ? antiAliasedFrame.get() : flipFlop, 0, PS);
        if (overlay != nullptr)
        {
            BindTexture(list, overlay, 1, PS);
            compositedInterface = overlay;
        }
        list.Draw(4);
    }
    list.EndEvent();
}

const Texture* GraphicsEngine::DrawFog(GraphicsCommandList& list)
{
    // The fog into its target (half the frame's size each way) by the pixel shader of the fog's pipeline:
    // the software rasteriser shades a full-screen draw over all its threads, a third faster than the same
    // shading as a compute dispatch. The tone mapping scales the fog up as it reads it, so it needs no pass
    // to the frame's size.
    Texture* fog = GetScreenTarget(ScreenTarget::HalfResVolumetric);
    list.SetRenderTarget(fog, nullptr);
    list.SetPipelineState(fogVolumeCount > 0 ? GetPipelineState(BuiltInPipeline::VolumetricFog)
                                             : GetPipelineState(PipelineVariant::VolumetricFogNoVolumes));
    const Texture* hdr = GetScreenTarget(ScreenTarget::Hdr);
    BindTexture(list, hdr, 0, PS);
    BindTexture(list, fogNoiseTexture.get(), 1, PS);
    list.Draw(4);
    list.UnbindShaderResources(0, 2, PS);
    list.UnbindRenderTargets();
    return fog;
}

const Texture* GraphicsEngine::DispatchFog(GraphicsCommandList& list)
{
    // The compute shader writes the half-size target; one group of 16 x 16 threads per 32 x 32 pixels of the
    // frame, and one more each way.
    list.SetPipelineState(GetPipelineState(BuiltInPipeline::VolumetricFog));
    const Texture* hdr = GetScreenTarget(ScreenTarget::Hdr);
    BindTexture(list, hdr, 0, CS);
    BindTexture(list, fogNoiseTexture.get(), 1, CS);
    list.UnbindRenderTargets();
    list.SetUnorderedAccessView(GetScreenTarget(ScreenTarget::HalfResVolumetric));
    const ClientSize size = GetRenderSize();
    list.Dispatch(size.width / 32 + 1, size.height / 32 + 1, 1);
    list.SetUnorderedAccessView(nullptr);
    list.UnbindShaderResources(0, 2, CS);
    // Up to the frame's size.
    Texture* upsampled = GetScreenTarget(ScreenTarget::UpsampledVolumetric);
    list.SetRenderTarget(upsampled, nullptr);
    list.SetPipelineState(GetPipelineState(BuiltInPipeline::Resampler));
    BindTexture(list, GetScreenTarget(ScreenTarget::HalfResVolumetric), 0, PS);
    list.Draw(4);
    list.UnbindShaderResources(0, 1, PS);
    list.UnbindRenderTargets();
    return upsampled;
}
