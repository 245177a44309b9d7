#pragma once
// The OpenGL 4.5 core backend. Direct3D's per-stage slot tables are emulated: each stage has its own
// range of uniform-block bindings and texture units, and bindings are resolved at draw time against the
// register table of each bound shader. Empty slots read zero-filled stand-ins.
#include <array>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gpu/Backend.h"
#include "platform/gpu/Command.h"
#include "platform/gpu/GlProgramCache.h"
#include "platform/gpu/GpuTypes.h"
#include "platform/gpu/States.h"

namespace Kiv::Gpu
{

class DeviceCore;
class GlContext;
class Shader;
class Resource;
class ShaderResourceView;
class RenderTargetView;
class DepthStencilView;
class UnorderedAccessView;
class InputLayout;
class ResourceView;
struct ShaderTextureUse;

class GlBackend final : public Backend
{
public:
    GlBackend(DeviceCore* core, GlContext* context);
    ~GlBackend() override;

    // Loads GL, checks the version, sets the Direct3D conventions and makes the zero stand-ins.
    Result Initialise();

    Result Materialise(Object& object) override;
    void Release(ObjectKind kind, uint32_t name, uint32_t name2, uint64_t id) override;
    void ApplyDebugName(Object& object, const std::string& name) override;
    void Execute(const Command* commands, size_t count) override;
    void ResetState() override;
    void SaveState() override;
    void RestoreState() override;
    void CloseOpenAnnotations(uint32_t depthToKeep) override;
    uint32_t AnnotationDepth() const override { return annotationDepth_; }
    Result ReadTexture(Texture& texture, uint32_t subresource, std::vector<uint8_t>* out) override;
    Result ReadBuffer(Buffer& buffer, std::vector<uint8_t>* out) override;
    void Present(Texture* backBuffer, int windowWidth, int windowHeight) override;
    void Flush() override;

    uint32_t ErrorCount() const { return errorCount_; }
    const std::string& LastError() const { return lastError_; }
    // The context's GL_RENDERER string, read at Initialise.
    const std::string& RendererName() const { return rendererName_; }
    void OnDebugMessage(uint32_t type, const char* message);

private:
    struct StageSlots
    {
        Shader* shader = nullptr;
        std::array<Buffer*, ConstantBufferSlotCount> constantBuffers{};
        std::array<ShaderResourceView*, ShaderResourceSlotCount> resources{};
        std::array<Sampler*, SamplerSlotCount> samplers{};
    };
    struct State
    {
        std::array<StageSlots, ShaderStageCount> stages{};
        InputLayout* layout = nullptr;
        PrimitiveTopology topology = PrimitiveTopology::Undefined;
        std::array<VertexBufferBinding, VertexBufferSlotCount> vertexBuffers{};
        Buffer* indexBuffer = nullptr;
        Format indexFormat = Format::Unknown;
        uint32_t indexOffset = 0;
        std::array<UnorderedAccessView*, UnorderedAccessSlotCount> uavs{};
        RasterizerState* rasterizer = nullptr;
        BlendState* blend = nullptr;
        float blendFactor[4] = {1, 1, 1, 1};
        uint32_t sampleMask = 0xFFFFFFFFu;
        DepthStencilState* depthStencil = nullptr;
        uint32_t stencilRef = 0;
        std::array<RenderTargetView*, RenderTargetSlotCount> renderTargets{};
        uint32_t renderTargetCount = 0;
        DepthStencilView* depthView = nullptr;
        std::array<Viewport, ViewportSlotCount> viewports{};
        uint32_t viewportCount = 0;
        std::array<Rect, ViewportSlotCount> scissors{};
        uint32_t scissorCount = 0;
    };
    struct FramebufferEntry
    {
        std::array<uint64_t, RenderTargetSlotCount + 1> ids{};
        uint32_t count = 0;
        uint32_t fbo = 0;
    };

    void ExecuteOne(const Command& c);
    // Execute with each draw, dispatch, clear, upload and copy timed into the core's pass table.
    void ExecuteTimed(const Command* commands, size_t count);
    // What a timed command is entered as after its annotation (the pipeline's name for a draw or a
    // dispatch); a null view for a command that is not timed.
    std::string_view TimedKind(const Command& c);
    // A timed operation starts and ends with the GPU drained; its wall and processor time are added.
    struct TimedStart
    {
        std::chrono::steady_clock::time_point wall;
        timespec processor{};
    };
    TimedStart StartTiming();
    void AddPassTime(std::string_view kind, const TimedStart& start, uint64_t vertices = 0);
    bool PrepareDraw();
    bool PrepareDispatch();
    void BindStageResources(ShaderStage stage);
    void ApplyRasterizer();
    void ApplyBlend();
    void ApplyDepthStencil();
    void ApplyTargets();
    void ApplyViewports();
    void ApplyInput();
    void BindPipeline(uint32_t pipeline);
    void ForgetGlBindings();
    uint32_t StandInTexture(const ShaderTextureUse& use) const;
    uint32_t FramebufferFor(const State& s);
    void Attach(uint32_t fbo, uint32_t attachment, const ResourceView& view);

    Result MaterialiseBuffer(Buffer& buffer);
    Result MaterialiseTexture(Texture& texture);
    Result MaterialiseView(ResourceView& view);
    Result MaterialiseSampler(Sampler& sampler);
    Result MaterialiseShader(Shader& shader);
    Result MaterialiseInputLayout(InputLayout& layout);
    void UploadSubresource(Texture& texture, uint32_t subresource, const uint8_t* data, uint32_t rowPitch,
                           uint32_t depthPitch);
    void UpdateBuffer(Buffer& buffer, uint32_t offset, uint32_t size, const void* data, bool discard);
    void CopyResource(Resource& destination, Resource& source);
    void ClearRenderTarget(RenderTargetView& view, const float color[4]);
    void ClearDepthStencil(DepthStencilView& view, uint32_t flags, float depth, uint32_t stencil);
    void Forget(uint32_t textureName, uint32_t bufferName, uint32_t samplerName);

    DeviceCore* core_;
    GlContext* context_;
    State state_;
    State saved_;
    uint32_t dirty_ = ~0u;

    uint32_t graphicsPipeline_ = 0;
    uint32_t computePipeline_ = 0;
    uint32_t boundPipeline_ = 0;
    std::array<Shader*, ShaderStageCount> pipelineShaders_{};
    GlProgramCache programs_;
    std::array<uint32_t, 64> boundUniformBuffers_{};
    std::array<uint32_t, 128> boundTextures_{};
    std::array<uint32_t, 128> boundSamplers_{};
    uint32_t zeroUniformBuffer_ = 0;
    std::array<uint32_t, 11> zeroTextures_{};  // by ViewDimension
    uint32_t zeroDepth2D_ = 0;
    uint32_t zeroDepth2DArray_ = 0;
    uint32_t zeroDepthCube_ = 0;
    uint32_t zeroIntTexture_ = 0;
    uint32_t zeroUintTexture_ = 0;
    uint32_t defaultSampler_ = 0;
    uint32_t defaultShadowSampler_ = 0;
    uint32_t emptyVertexArray_ = 0;
    uint32_t emptyFramebuffer_ = 0;
    uint32_t presentFramebuffer_ = 0;
    uint32_t currentFramebuffer_ = 0;
    uint32_t currentVertexArray_ = 0;
    std::vector<FramebufferEntry> framebuffers_;
    uint32_t annotationDepth_ = 0;
    // Pass timing only: the open annotations and the last marker.
    std::vector<std::string> timedAnnotations_;
    std::string timedMarker_;
    bool anisotropySupported_ = false;
    uint32_t errorCount_ = 0;
    std::string lastError_;
    std::string rendererName_;
};

}  // namespace Kiv::Gpu
