#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/CompiledPipelineDesc.h"
#include "engine/render/GpuBuffer.h"
#include "engine/render/HResult.h"
#include "engine/render/MeshVertex.h"
#include "engine/render/Sampler.h"
#include "engine/render/Shader.h"
#include "engine/render/ShaderInfo.h"
#include "platform/gpu/ContentCache.h"

struct SDL_Window;

namespace Kiv::Gpu
{
class Device;
class DeviceContext;
class SwapChain;
enum class BackendKind;
}  // namespace Kiv::Gpu

struct GBuffer;
class GraphicsCommandList;
struct PipelineState;
class Texture;

// The renderer's one wrapper of the GPU: it owns the device, the immediate context and the swap chain of
// the window, creates every GPU resource of the renderer, and keeps the window borderless over its
// monitor or windowed. Creation operations return false when the GPU refuses and leave what the failing
// step would have replaced; nothing is logged. An empty name is a caller error (RenderPrecondition).
//
// Threads: the main thread initialises, resizes, switches the window mode, executes and presents. Any
// thread may create resources (the level-loading thread makes textures, shadow maps and pipeline
// states); the GPU layer makes the GL objects on the main thread before their first use.
class RHIDevice
{
public:
    struct WindowRect
    {
        std::int32_t left = 0;
        std::int32_t top = 0;
        std::int32_t right = 0;
        std::int32_t bottom = 0;
    };

    // A render target that Resize re-creates at the same fraction of the client size.
    struct ScreenTextureEntry
    {
        std::string name;
        Texture* texture = nullptr;
        float widthScale = 1.0f;
        float heightScale = 1.0f;
        std::uint32_t format = 0;
        std::uint32_t bindFlags = 0;
        std::uint32_t cpuAccessFlags = 0;
        std::uint32_t usage = 0;
    };

    RHIDevice();
    RHIDevice(const RHIDevice&) = delete;
    RHIDevice& operator=(const RHIDevice&) = delete;
    ~RHIDevice();

    // Start-up on the window: chooses the adapter, creates the device, places the window borderless over
    // its monitor (which shows it), creates the swap chain at the monitor's size, the back buffer's view
    // and a depth buffer at the client size. False when any of these cannot be made.
    bool Initialize(SDL_Window* window, Texture& backBuffer, Texture& depthBuffer, bool debug);
    // The same start-up on another GPU backend (the null backend validates and records without drawing).
    bool Initialize(SDL_Window* window, Texture& backBuffer, Texture& depthBuffer, bool debug,
                    Kiv::Gpu::BackendKind backend);
    // Tests and tools: a device without a window, its swap chain and client area a fixed size. Window
    // placement and presentation do nothing.
    bool InitializeHeadless(Kiv::Gpu::BackendKind backend, std::uint32_t width, std::uint32_t height,
                            Texture& backBuffer, Texture& depthBuffer);

    // Tests and tools: the client size a headless device reports from now on (what a window resize does
    // to a windowed one).
    void SetHeadlessClientSize(std::uint32_t width, std::uint32_t height);

    // Shows the back buffer without waiting for the vertical blank.
    void Present();
    // Re-creates the back buffer and the depth buffer at the client size. False, changing nothing, while
    // the client area is empty (a minimised window) or without a device.
    bool ResizeSwapChain(SDL_Window* window, Texture& backBuffer, Texture& depthBuffer);
    // ResizeSwapChain, then the registered G-buffer and every screen texture at their scales.
    void Resize(SDL_Window* window, Texture& backBuffer, Texture& depthBuffer);
    // Borderless over the monitor (recording the window's client rectangle) or windowed at the recorded
    // rectangle. The swap chain follows at the next Resize.
    void SetFullscreen(SDL_Window* window, Texture& backBuffer, Texture& depthBuffer, bool fullscreen);

    // A 2D texture with one mip level and a view of each kind the bind flags ask for (render target,
    // shader resource, depth stencil, unordered access); views of kinds not asked for stay as they were.
    bool CreateTexture(std::string_view name, float width, float height, std::uint32_t format,
                       std::uint32_t bindFlags, Texture& texture, std::uint32_t cpuAccessFlags = 0,
                       std::uint32_t usage = 0);
    // CreateTexture at a fraction of the client size, remembered so that Resize re-creates it.
    bool CreateScreenTexture(std::string_view name, float widthScale, float heightScale, std::uint32_t format,
                             std::uint32_t bindFlags, Texture* texture, std::uint32_t cpuAccessFlags = 0,
                             std::uint32_t usage = 0);
    // A DDS file's texture with all its mips; only the shader-resource view is kept (the viewport and the
    // resource field are not changed). `readerResult`, when given, receives the DDS reader's result.
    bool CreateTextureFromDDS(std::string_view name, const std::uint8_t* bytes, std::size_t byteCount,
                              Texture& texture, HRESULT* readerResult = nullptr);
    // A square depth map (a cube of six faces when asked) with a depth view over all of it and a
    // shader-resource view of its depth.
    bool CreateShadowMapTexture(std::string_view name, float size, Texture& texture, bool cube);
    // The same at any width and height (a cube's faces must be square).
    bool CreateShadowMapTexture(std::string_view name, float width, float height, Texture& texture,
                                bool cube = false);
    bool CreateGBuffer(std::string_view name, std::uint32_t width, std::uint32_t height, GBuffer& gbuffer);
    void RegisterGBuffer(std::string_view name, GBuffer* gbuffer, float widthScale, float heightScale);
    // Takes the scales of the screen textures and of the registered G-buffer, made for the render scale
    // `from`, to the render scale `to`; they take the new size at the next Resize. Each scale is divided by
    // `from` before it is multiplied by `to`: a target at a power of two of the render scale comes out
    // exactly at that power of `to`, however often the scale changed, so that its size stays the render
    // size's (a running product of factors drifts, and a target came out a pixel short).
    void RescaleScreenTextures(float from, float to);

    // Immutable buffers with the list as content; false for an empty list.
    bool CreateVertexBuffer(std::string_view name, const std::vector<MeshVertex>& vertices,
                            GpuBuffer& buffer);
    bool CreateIndexBuffer(std::string_view name, const std::vector<std::uint32_t>& indices,
                           GpuBuffer& buffer);
    // A vertex buffer the CPU rewrites by discarding (particles, instance transforms).
    bool CreateDynamicVertexBuffer(std::string_view name, std::uint32_t stride, std::uint32_t count,
                                   GpuBuffer& buffer);
    bool CreateSampler(const SamplerDesc& desc, Sampler& sampler);

    // Command lists and pipeline states.
    bool InitCommandList(std::string_view name, GraphicsCommandList& commandList);
    void ExecuteCommandList(GraphicsCommandList& commandList);
    // Builds every part the description asks for; a part that fails marks the build failed while the
    // remaining parts are still built. The name is copied only when everything was built.
    bool CreatePipelineState(const CompiledPipelineDesc& desc, PipelineState& state);
    // A dynamic constant buffer of exactly byteSize bytes (a multiple of 16, at most 65536).
    bool CreateConstantBuffer(std::string_view name, std::uint32_t byteSize, GpuBuffer& buffer);

    // Shaders. A shader record keeps a copy of the compiled bytes; its kind comes from reflection. A refusal
    // says why in reason, when given.
    bool LoadShaderBlob(std::string_view key, const void* bytecode, std::size_t length, Shader& shader,
                        std::string* reason = nullptr);
    // Compiles HLSL text (entry point "main") for a pixel, vertex or compute shader. Includes resolve
    // relative to the including file, starting from the source path's folder. On failure the compiler's
    // messages, when there are any, replace the graphics engine's shader diagnostics.
    bool CompileShader(std::string_view key, ShaderKind kind, std::string_view source,
                       const std::string& sourcePath, Shader& shader);
    // Kind None (and nothing else) for bytes that are not a compiled shader, with the reason in reason when
    // given. Each container is reflected once; the same bytes again give the same record.
    ShaderInfo ReflectShader(const void* bytecode, std::size_t length, std::string* reason = nullptr);

    Kiv::Gpu::Device* GetDevice() const { return device.get(); }
    Kiv::Gpu::DeviceContext* GetImmediateContext() const;
    Kiv::Gpu::SwapChain* GetSwapChain() const { return swapChain.get(); }
    bool IsFullscreen() const { return fullscreen; }
    const WindowRect& GetSavedWindowRect() const { return savedWindowRect; }
    const std::vector<ScreenTextureEntry>& GetScreenTextures() const { return screenTextures; }
    // The client area of the window (the fixed size of a headless device); 0 x 0 without a device.
    void GetClientSize(std::uint32_t& width, std::uint32_t& height) const;

private:
    // The swap chain, the back buffer's view and the depth buffer once the device exists.
    bool CreateSwapChainAndTargets(std::uint32_t swapWidth, std::uint32_t swapHeight, Texture& backBuffer,
                                   Texture& depthBuffer);
    bool CreateDepthBuffer(std::uint32_t width, std::uint32_t height, Texture& depthBuffer);

    std::unique_ptr<Kiv::Gpu::Device> device;
    std::unique_ptr<Kiv::Gpu::SwapChain> swapChain;
    SDL_Window* window = nullptr;
    std::uint32_t headlessWidth = 0;
    std::uint32_t headlessHeight = 0;
    WindowRect savedWindowRect;
    bool fullscreen = false;
    std::vector<ScreenTextureEntry> screenTextures;
    std::string gbufferName;
    float gbufferWidthScale = 1.0f;
    float gbufferHeightScale = 1.0f;
    GBuffer* gbuffer = nullptr;
    Kiv::Gpu::ContentCache<ShaderInfo> reflectedShaders;
};
