#pragma once
// The device: creates every object, owns the immediate context and the GL context.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gpu/ContentCache.h"
#include "platform/gpu/DeviceContext.h"
#include "platform/gpu/GpuTypes.h"
#include "platform/gpu/PassTimes.h"
#include "platform/gpu/Resources.h"
#include "platform/gpu/Shader.h"
#include "platform/gpu/States.h"
#include "platform/gpu/Views.h"

struct SDL_Window;

namespace Kiv::Gpu
{

class DeviceCore;
class Backend;
class GlContext;
class SwapChain;
struct DeviceStats;

enum class BackendKind
{
    Gl,    // OpenGL 4.5 core
    Null,  // validates and records, draws nothing
};

struct DeviceDesc
{
    BackendKind backend = BackendKind::Gl;
    // With a window (created with SDL_WINDOW_OPENGL) the GL context is SDL's; without one the device is
    // headless through EGL (surfaceless) and presents nothing.
    SDL_Window* window = nullptr;
    bool debug = true;  // GL debug context; GL errors are counted (see GlErrorCount)
};

struct AdapterDesc
{
    std::string description;
    uint64_t dedicatedVideoMemory = 0;
};

// The adapters the layer reports: one, with non-zero dedicated memory.
std::vector<AdapterDesc> EnumerateAdapters();
// Tests: report `count` adapters instead (0 exercises a renderer's no-adapter path); -1 restores.
void SetAdapterCountForTests(int count);

struct SwapChainDesc
{
    uint32_t width = 0;  // 0: the window's drawable size
    uint32_t height = 0;
    Format format = Format::R8G8B8A8_Unorm;
    uint32_t bufferCount = 2;
};

class Device
{
public:
    // The calling thread becomes the owning thread: the only one that runs GL.
    static Result Create(const DeviceDesc& desc, std::unique_ptr<Device>* out);
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    BackendKind GetBackendKind() const { return kind_; }
    // The GL_RENDERER string of the gl backend's context (which tells a software rasteriser from a GPU);
    // empty on the null backend.
    const std::string& RendererName() const { return rendererName_; }
    // Name for debuggers and tests (the device has no GL object to label). Owning thread.
    void SetDebugName(std::string_view name) { debugName_.assign(name); }
    const std::string& DebugName() const { return debugName_; }
    uint32_t FeatureLevel() const { return 0xb000; }  // 11_0
    DeviceContext& ImmediateContext() { return *immediate_; }
    SDL_Window* Window() const { return window_; }

    // Any thread. Answers at once; the GL object is made on the owning thread before first use.
    Result CreateBuffer(const BufferDesc& desc, const SubresourceData* initialData,
                        std::shared_ptr<Buffer>* out);
    Result CreateTexture(const TextureDesc& desc, const SubresourceData* initialData,
                         std::shared_ptr<Texture>* out);
    Result CreateShaderResourceView(const std::shared_ptr<Resource>& resource, const ViewDesc* desc,
                                    std::shared_ptr<ShaderResourceView>* out);
    Result CreateRenderTargetView(const std::shared_ptr<Resource>& resource, const ViewDesc* desc,
                                  std::shared_ptr<RenderTargetView>* out);
    Result CreateDepthStencilView(const std::shared_ptr<Resource>& resource, const ViewDesc* desc,
                                  std::shared_ptr<DepthStencilView>* out);
    Result CreateUnorderedAccessView(const std::shared_ptr<Resource>& resource, const ViewDesc* desc,
                                     std::shared_ptr<UnorderedAccessView>* out);
    Result CreateSampler(const SamplerDesc& desc, std::shared_ptr<Sampler>* out);
    Result CreateBlendState(const BlendDesc& desc, std::shared_ptr<BlendState>* out);
    Result CreateDepthStencilState(const DepthStencilDesc& desc, std::shared_ptr<DepthStencilState>* out);
    Result CreateRasterizerState(const RasterizerDesc& desc, std::shared_ptr<RasterizerState>* out);
    // Elements are matched to the vertex shader's inputs by semantic name and index. Elements the shader
    // does not read are ignored; a shader input no element provides makes creation fail.
    Result CreateInputLayout(const InputElementDesc* elements, uint32_t count, const Shader& vertexShader,
                             std::shared_ptr<InputLayout>* out);
    // On the owning thread a GLSL source the driver refuses gives CompileFailed (see Shader::InfoLog);
    // created on another thread, such a shader is marked failed when it is made and draws skip it.
    Result CreateShader(ShaderStage stage, const ShaderSource& source, std::shared_ptr<Shader>* out);
    // A compiled shader container (".cso", HLSL -> SPIR-V): the shader toolchain generates GLSL and the
    // register table, then CreateShader makes the shader of the container's stage.
    Result CreateShaderFromContainer(const void* bytes, size_t size, std::shared_ptr<Shader>* out);
    Result CreateDeferredContext(std::unique_ptr<DeviceContext>* out);
    Result CreateSwapChain(const SwapChainDesc& desc, std::unique_ptr<SwapChain>* out);

    // FormatCaps bits the layer offers for a format (same for both backends).
    uint32_t CheckFormatSupport(Format format) const;

    // Owning thread. Tightly packed bytes of one subresource / of a whole buffer, for tests and tools.
    Result ReadBack(Texture& texture, uint32_t subresource, std::vector<uint8_t>* out);
    Result ReadBack(Buffer& buffer, std::vector<uint8_t>* out);

    // Owning thread: makes objects created on other threads now (also done by every immediate call).
    void ProcessPendingWork();

    // Annotations, markers and refused draws, kept in memory while enabled (owning thread).
    void SetTraceEnabled(bool enabled);
    // Profiling: while a table is set, command lists execute one operation at a time, each timed on the
    // GPU (the frame gets slower), into the table. Null turns it off.
    void SetPassTimes(PassTimes* table);
    const std::vector<std::string>& Trace() const;
    void ClearTrace();
    const DeviceStats& Stats() const;
    // GL errors reported through the debug output since creation (always 0 on the null backend).
    uint32_t GlErrorCount() const;
    std::string LastGlError() const;

    DeviceCore& Core() { return *core_; }
    Backend& GetBackend() { return *backend_; }

private:
    // A compiled shader container's stage and GLSL, as translated the first time the device met it.
    struct TranslatedShader
    {
        ShaderStage stage = ShaderStage::Vertex;
        ShaderSource source;
    };

    Device() = default;
    Result CreateView(ObjectKind kind, const std::shared_ptr<Resource>& resource, const ViewDesc* desc,
                      ViewDesc* resolved);

    BackendKind kind_ = BackendKind::Gl;
    SDL_Window* window_ = nullptr;
    std::string debugName_;
    std::string rendererName_;
    std::shared_ptr<DeviceCore> core_;
    std::unique_ptr<GlContext> glContext_;
    std::unique_ptr<Backend> backend_;
    std::unique_ptr<DeviceContext> immediate_;
    ContentCache<TranslatedShader> translatedShaders_;
};

}  // namespace Kiv::Gpu
