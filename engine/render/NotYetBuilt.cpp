#include "engine/render/NotYetBuilt.h"

#include "engine/render/GraphicsCommandList.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/PipelineState.h"
#include "engine/render/ShaderStageFlags.h"
#include "engine/render/Texture.h"

namespace Kiv::NotYetBuilt
{
void LoadEngineFont(GraphicsEngine&, const std::filesystem::path&, const std::filesystem::path&) {}
void CreateDebugTextWidget(GraphicsEngine&, const std::shared_ptr<Material>&) {}
int ParticlePlayState(const ParticleSystemComponent&)
{
    return 0;
}
}  // namespace Kiv::NotYetBuilt

// Until the ambient-occlusion chain lands its result is open everywhere: the lighting pass reads white.
void GraphicsEngine::RenderAmbientOcclusion(GraphicsCommandList& commandList)
{
    Texture* result = GetScreenTarget(ScreenTarget::Half);
    const float open[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    std::copy(std::begin(open), std::end(open), result->clearColour);
    commandList.SetRenderTarget(nullptr, nullptr);
    commandList.ClearRenderTarget(*result);
}

// Until the bloom chain lands the lit scene goes to the final image as it is.
void GraphicsEngine::RenderBloom(GraphicsCommandList&) {}

// Until the fog path with anti-aliasing lands, every mode tone-maps "HDRTex" straight into the back
// buffer: in the normal mode with the colour-grading table and the speed lines, in the debug modes as the
// plain path does it (an empty slot for the volumetric light).
void GraphicsEngine::RenderFinalComposite(GraphicsCommandList& commandList)
{
    const bool normalMode = GetDebugRenderMode() == 0;
    commandList.BeginEvent(normalMode ? "Tone mapping" : "Skipping fog pass");
    commandList.ClearPipelineOverride();
    commandList.SetRenderTarget(&GetBackBuffer(), nullptr);
    commandList.SetPipelineState(GetPipelineState(BuiltInPipeline::ToneMapping));
    const Texture* inputs[4] = {GetScreenTarget(ScreenTarget::Hdr), colourGradingTable.get(), nullptr,
                                normalMode ? speedLinesTexture.get() : nullptr};
    commandList.SetShaderResources(inputs, normalMode ? 4 : 3, 0, ShaderStageFlags::Pixel);
    commandList.Draw(4);
    commandList.EndEvent();
}

// Particle systems draw their emitters here once they land.
void GraphicsEngine::RenderParticleSystem(GraphicsCommandList&, ParticleSystemComponent&) {}

// The debug text widget draws its caption here once fonts land.
void GraphicsEngine::RenderScreenText(GraphicsCommandList&) {}
