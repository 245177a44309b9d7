/*
 * Owns the render device and what is made on it, and gives the rest of the engine guarded access
 * to both. The two starting paths, windowed and headless, first tear down the previous device,
 * then build a new one that fills the back and depth buffers, then settle the render scale and the
 * frame folds before the renderer starts. While there is no device, calls that need one return
 * false or null or do nothing. Window mode changes are recorded first and reach the device when
 * ApplyWindowMode runs, while Resize keeps the scale and the screen targets in step with the
 * window.
 */
#include "engine/render/GraphicsEngine.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/assets/AssetRoots.h"
#include "engine/render/FrameFolds.h"
#include "engine/render/GBuffer.h"
#include "engine/render/GraphicsCommandList.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/PipelineState.h"
#include "engine/render/RHIDevice.h"
#include "engine/render/SoftwareRasteriser.h"
#include "engine/render/Texture.h"
#include "platform/gpu/Device.h"

using Kiv::Gpu::BackendKind;
using Kiv::Gpu::RenderTargetView;

namespace
{
// Lower bound both for a scale read from a setting and for one worked out from the window's size.
constexpr float SmallestRenderScale = 0.25f;

// The number of a render-scale setting when it is one in [0.25, 1]; 0 otherwise.
float ParseRenderScale(const char* setting)
{
    if (setting == nullptr)
    {
        return 0.0f;
    }
    char* end = nullptr;
    const float value = std::strtof(setting, &end);
    // The whole text must be the number: "0.5" gives 0.5, while "0.5x" stops at the x, "0.1" is
    // below the range and an empty text consumes nothing, so those three give 0. NaN fails both
    // comparisons and gives 0 too.
    return end != setting && *end == '\0' && value >= SmallestRenderScale && value <= 1.0f ? value : 0.0f;
}
}  // namespace

GraphicsEngine& GraphicsEngine::GetInstance()
{
    // Built on the first call; the language makes that first construction happen once even when
    // threads race for it.
    static GraphicsEngine instance;
    return instance;
}

// Both textures exist from the start because the device's initialisation takes them by reference
// and fills them.
GraphicsEngine::GraphicsEngine()
    : backBuffer(std::make_unique<Texture>()), depthBuffer(std::make_unique<Texture>())
{
}

GraphicsEngine::~GraphicsEngine() = default;

bool GraphicsEngine::Initialize(SDL_Window* newWindow, bool tracking)
{
    materialTracking = tracking;
    // Comes before the new device is made, since it also replaces the back and depth buffers that
    // device is to fill. A failed start therefore leaves the engine with no device rather than
    // with the old one.
    ReleaseDevice();
    auto newDevice = std::make_unique<RHIDevice>();
    if (!newDevice->Initialize(newWindow, *backBuffer, *depthBuffer, false))
    {
        return false;
    }
    // Set only now because ReleaseDevice clears the window.
    window = newWindow;
    // The device has to be in place before GetClientSize, which asks it for the size.
    device = std::move(newDevice);
    const ClientSize client = GetClientSize();
    const char* setting = std::getenv("KIV_RENDER_SCALE");
    const std::string& renderer = device->GetDevice()->RendererName();
    renderScale = ChooseRenderScale(client.width, client.height, setting, renderer);
    // Without a setting of its own the scale follows the window's size.
    renderScaleFollowsWindow = ParseRenderScale(setting) == 0.0f;
    frameFolds = ChooseFrameFolds(renderer);
    return StartRenderer();
}

bool GraphicsEngine::InitializeHeadless(BackendKind backend, std::uint32_t width, std::uint32_t height,
                                        bool tracking)
{
    if (!InitializeHeadlessDevice(backend, width, height, tracking))
    {
        return false;
    }
    // A headless run takes a fixed scale and all folds whatever the renderer is, so neither the
    // environment setting nor the renderer's name changes its output size.
    renderScale = headlessRenderScale;
    renderScaleFollowsWindow = false;
    frameFolds = FrameFold::All;
    return StartRenderer();
}

// Makes the device alone: the scale, the folds and the renderer's start are left to the caller, as
// InitializeHeadless does.
bool GraphicsEngine::InitializeHeadlessDevice(BackendKind backend, std::uint32_t width, std::uint32_t height,
                                              bool tracking)
{
    materialTracking = tracking;
    ReleaseDevice();
    auto newDevice = std::make_unique<RHIDevice>();
    if (!newDevice->InitializeHeadless(backend, width, height, *backBuffer, *depthBuffer))
    {
        return false;
    }
    device = std::move(newDevice);
    return true;
}

// Returns the engine to its state without a device; it also runs before a first start, when there
// is nothing to release. Shaders are kept, so a renderer started again still has them. A new
// member holding something made by the device must be released here, ahead of the device itself.
void GraphicsEngine::ReleaseDevice()
{
    // Everything below was made by the device that goes.
    textureCache.Clear();
    for (auto& pipeline : pipelineStates)
    {
        pipeline.reset();
    }
    for (auto& pipeline : variantPipelineStates)
    {
        pipeline.reset();
    }
    for (auto& target : screenTargets)
    {
        target.reset();
    }
    {
        // The lock covers these three level visuals and is dropped before the rest is released.
        const std::lock_guard lock(levelVisualsMutex);
        environmentCubeMap.reset();
        skybox.reset();
        colourGradingTable.reset();
    }
    frameVisuals = LevelVisuals();
    engineFont.reset();
    debugTextWidget.reset();
    brdfLookup.reset();
    scaledDepthBuffer.reset();
    antiAliasedFrame.reset();
    bakedShadowMap.reset();
    bakedShadow = BakedShadowRecord();
    pickingTexture.reset();
    speedLinesTexture.reset();
    erosionTexture.reset();
    fogNoiseTexture.reset();
    blueNoiseTexture.reset();
    defaultTextures = {};
    defaultForwardMaterial.reset();
    defaultDeferredMaterial.reset();
    fontMaterial.reset();
    gbuffer.reset();
    constantBuffers.clear();
    // These are pointers into constantBuffers, so they must be emptied along with it or
    // GetConstantBuffer would hand out dangling ones.
    constantBufferBySlot = {};
    samplers.clear();
    samplerBindings = {};
    instanceBuffer = GpuBuffer();
    frameLights.clear();
    frameParticleSystems.clear();
    deferredQueue.clear();
    forwardQueue.clear();
    wireframeQueue.clear();
    deferredCount = forwardCount = wireframeCount = 0;
    renderTextureRequests.clear();
    directionalShadowMap = nullptr;
    spotShadowMaps.clear();
    pointShadowMaps.clear();
    // The registered materials hold pipeline states of this device, and a renderer started again may not
    // track materials at all.
    materialsByShader.clear();
    // Fresh empty textures rather than null, because the next start dereferences both.
    backBuffer = std::make_unique<Texture>();
    depthBuffer = std::make_unique<Texture>();
    // Goes last, after the resources that were made from it.
    device.reset();
    window = nullptr;
}

std::shared_ptr<Texture> GraphicsEngine::LoadTexture(std::string_view path)
{
    if (device == nullptr)
    {
        return nullptr;
    }
    return textureCache.Load(*device, ResolveAssetPath(path));
}

// Makes only the buffers the mesh lacks, so a repeated call is cheap. If the index buffer fails,
// the vertex buffer stays and the next call tries just the index buffer.
bool GraphicsEngine::CreateMeshBuffers(Mesh& mesh)
{
    if (device == nullptr)
    {
        return false;
    }
    if (mesh.vertexBuffer.buffer == nullptr || mesh.vertexBuffer.kind == GpuBufferKind::None)
    {
        if (!device->CreateVertexBuffer(mesh.name + "_VX", mesh.vertices, mesh.vertexBuffer))
        {
            return false;
        }
    }
    if (mesh.indexBuffer.buffer == nullptr || mesh.indexBuffer.kind == GpuBufferKind::None)
    {
        if (!device->CreateIndexBuffer(mesh.name + "_IX", mesh.indices, mesh.indexBuffer))
        {
            return false;
        }
    }
    return true;
}

bool GraphicsEngine::CreateShadowMap(Texture& texture, bool cube, float size)
{
    return device != nullptr && device->CreateShadowMapTexture("ShadowMap", size, texture, cube);
}

bool GraphicsEngine::CreateShadowMap(Texture& texture, float width, float height)
{
    return device != nullptr && device->CreateShadowMapTexture("ShadowMap", width, height, texture);
}

void GraphicsEngine::Shutdown()
{
    ReleaseDevice();
    // Dropped here and not in ReleaseDevice, which also runs on every restart.
    shaders.clear();
}

bool GraphicsEngine::CreateConstantBuffer(std::uint8_t slot, std::string_view name, std::uint32_t byteSize)
{
    if (device == nullptr)
    {
        return false;
    }
    if (constantBuffers.contains(slot))
    {
        // The name and size asked for are ignored in that case, so a caller wanting a larger
        // buffer still gets true and the old size.
        return true;  // the first buffer of a slot stays
    }
    GpuBuffer buffer;
    if (!device->CreateConstantBuffer(name, byteSize, buffer))
    {
        return false;
    }
    GpuBuffer& stored = constantBuffers.emplace(slot, std::move(buffer)).first->second;
    // Low slots get a direct pointer that spares GetConstantBuffer the map lookup; higher slots
    // live in the map alone.
    if (slot < constantBufferBySlot.size())
    {
        constantBufferBySlot[slot] = &stored;
    }
    return true;
}

const GpuBuffer* GraphicsEngine::GetConstantBuffer(std::uint8_t slot) const
{
    if (slot < constantBufferBySlot.size())
    {
        return constantBufferBySlot[slot];
    }
    const auto found = constantBuffers.find(slot);
    return found == constantBuffers.end() ? nullptr : &found->second;
}

bool GraphicsEngine::UpdateConstantBuffer(GraphicsCommandList& commandList, std::uint8_t slot,
                                          const void* data, std::size_t byteCount, std::int32_t reg,
                                          std::uint32_t stageFlags)
{
    const GpuBuffer* buffer = GetConstantBuffer(slot);
    // A failed write returns before binding, so the register keeps whatever was bound to it.
    if (buffer == nullptr || !commandList.UpdateConstantBuffer(*buffer, data, byteCount))
    {
        return false;
    }
    commandList.SetConstantBuffer(*buffer, static_cast<std::uint32_t>(reg), stageFlags);
    return true;
}

bool GraphicsEngine::InitCommandList(std::string_view name, GraphicsCommandList& commandList)
{
    return device != nullptr && device->InitCommandList(name, commandList);
}

void GraphicsEngine::ExecuteCommandList(GraphicsCommandList& commandList)
{
    if (device != nullptr)
    {
        device->ExecuteCommandList(commandList);
    }
}

void GraphicsEngine::SetBackBufferRenderTarget()
{
    if (device == nullptr)
    {
        return;
    }
    RenderTargetView* views[] = {backBuffer->renderTargetView.get()};
    // Binds straight on the immediate context, not through a recorded command list.
    device->GetImmediateContext()->SetRenderTargets(1, views, depthBuffer->depthStencilView.get());
}

void GraphicsEngine::Present()
{
    if (device != nullptr)
    {
        device->Present();
    }
}

GraphicsEngine::ClientSize GraphicsEngine::GetClientSize() const
{
    ClientSize size;
    if (device != nullptr)
    {
        device->GetClientSize(size.width, size.height);
    }
    return size;
}

GraphicsEngine::ClientSize GraphicsEngine::GetRenderSize() const
{
    const ClientSize client = GetClientSize();
    // The casts cut the fraction off: a width of 1001 at scale 0.5 gives 500.
    return {static_cast<std::uint32_t>(static_cast<float>(client.width) * renderScale),
            static_cast<std::uint32_t>(static_cast<float>(client.height) * renderScale)};
}

// A valid setting wins; otherwise only a software rasteriser is scaled down, to keep the pixel
// count near RenderPixelBudget.
float GraphicsEngine::ChooseRenderScale(std::uint32_t clientWidth, std::uint32_t clientHeight,
                                        const char* setting, std::string_view glRenderer)
{
    if (const float chosen = ParseRenderScale(setting); chosen > 0.0f)
    {
        return chosen;
    }
    // Multiplied as doubles because a 32-bit product could wrap: 65536 by 65536 would come out as
    // 0.
    const double pixels = static_cast<double>(clientWidth) * static_cast<double>(clientHeight);
    if (pixels <= 0.0 || !IsSoftwareRasteriser(glRenderer))
    {
        return 1.0f;
    }
    // The scale applies to width and height alike, so the pixel count changes with its square,
    // hence the root. A window of four times the budget gives 0.5 before the clamp; beyond sixteen
    // times, the lower bound of 0.25 takes over.
    const auto withinBudget = static_cast<float>(std::sqrt(RenderPixelBudget / pixels));
    return std::clamp(withinBudget, SmallestRenderScale, LargestDefaultRenderScale);
}

std::uint32_t GraphicsEngine::ChooseFrameFolds(std::string_view glRenderer)
{
    return IsSoftwareRasteriser(glRenderer) ? FrameFold::All : FrameFold::None;
}

void GraphicsEngine::Resize()
{
    if (device == nullptr)
    {
        return;
    }
    const ClientSize client = GetClientSize();
    bool rescaled = false;
    if (renderScaleFollowsWindow)
    {
        // No setting is passed, since the scale follows the window only when the setting was
        // absent or unusable.
        const float scale =
            ChooseRenderScale(client.width, client.height, nullptr, device->GetDevice()->RendererName());
        // For an empty window ChooseRenderScale answers 1, which says nothing about the real size,
        // so the current scale is kept.
        if (client.width != 0 && client.height != 0 && scale != renderScale)
        {
            // Needs both the old and the new scale, so it runs before renderScale is overwritten.
            device->RescaleScreenTextures(renderScale, scale);
            renderScale = scale;
            rescaled = true;
        }
    }
    // A resize to the size the targets already have (the window placed over its display at start-up
    // reports one) would only make every target again.
    if (!rescaled && backBuffer != nullptr && backBuffer->resource != nullptr &&
        static_cast<float>(client.width) == backBuffer->viewport.width &&
        static_cast<float>(client.height) == backBuffer->viewport.height)
    {
        return;
    }
    device->Resize(window, *backBuffer, *depthBuffer);
}

// Returns the mode now requested, not the one in effect; the device changes when ApplyWindowMode
// runs.
bool GraphicsEngine::ToggleFullscreen()
{
    fullscreenRequested = !fullscreenRequested;
    windowModeChangePending = true;
    return fullscreenRequested;
}

void GraphicsEngine::SetFullscreen(bool fullscreen)
{
    windowModeChangePending = true;
    fullscreenRequested = fullscreen;
}

void GraphicsEngine::ApplyWindowMode()
{
    if (!windowModeChangePending)
    {
        return;
    }
    // Cleared even without a device, so a request made then is not applied later by itself.
    // Several requests before this call collapse into the last one.
    windowModeChangePending = false;
    if (device != nullptr)
    {
        device->SetFullscreen(window, *backBuffer, *depthBuffer, fullscreenRequested);
    }
}

bool GraphicsEngine::IsWindowed() const
{
    return device == nullptr || !device->IsFullscreen();
}

void GraphicsEngine::CycleDebugRenderMode(std::int32_t step)
{
    // Wide arithmetic: any step, however large, lands inside 0 to 10.
    const std::int64_t next = (static_cast<std::int64_t>(debugRenderMode) + step) % DebugRenderModeCount;
    // The remainder keeps the sign of a negative sum, so the count is added and the remainder
    // taken again: mode 0 with step -1 gives -1, then 10, while mode 10 with step 1 gives 0 and
    // stays 0.
    debugRenderMode = static_cast<std::int32_t>((next + DebugRenderModeCount) % DebugRenderModeCount);
}

void GraphicsEngine::SetShaderDiagnostics(std::vector<ShaderDiagnostic> diagnostics)
{
    shaderDiagnostics = std::move(diagnostics);
}
