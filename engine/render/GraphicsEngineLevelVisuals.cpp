// What a level changes in the frame: its static shadow map, baked once after loading, and its visuals
// (skybox, environment cube map, colour-grading table and fog), set while it loads.
#include "engine/core/Engine.h"
#include "engine/core/Logging.h"
#include "engine/render/BakedShadowRegion.h"
#include "engine/render/GraphicsCommandList.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/Light.h"
#include "engine/render/RHIDevice.h"
#include "engine/render/RenderFlag.h"
#include "engine/render/ShaderStageFlags.h"
#include "engine/render/Texture.h"

namespace
{
using Matrix = CommonUtilities::Matrix4x4<float>;

constexpr std::uint32_t VS = ShaderStageFlags::Vertex;
constexpr std::uint32_t GS = ShaderStageFlags::Geometry;
constexpr std::uint32_t CS = ShaderStageFlags::Compute;
constexpr std::uint32_t PS = ShaderStageFlags::Pixel;

// A directional light has no position of its own, so the bake places one this many units back
// along its direction from the world origin.
constexpr float BakedLightDistance = 10000.0f;
// The width and height of the volume before it is cropped to the casters; centred on the light's
// axis, it reaches 32767.5 units to each side.
constexpr float BakedBoxSize = 65535.0f;
constexpr float BakedNear = 0.1f;
constexpr float BakedFar = 35000.0f;
}  // namespace

// Orthographic projection for row vectors, so the translation sits in the last row. A view x of
// 32767.5 becomes 1, a view z of 0.1 becomes depth 0 and a view z of 35000 becomes depth 1.
Matrix GraphicsEngine::BakedShadowProjection()
{
    constexpr float depth = BakedFar - BakedNear;
    return Matrix({2.0f / BakedBoxSize, 0.0f, 0.0f, 0.0f, 0.0f, 2.0f / BakedBoxSize, 0.0f, 0.0f, 0.0f, 0.0f,
                   1.0f / depth, 0.0f, 0.0f, 0.0f, -BakedNear / depth, 1.0f});
}

// Turns clip coordinates into texture coordinates: x from -1..1 to 0..1, and y likewise but
// flipped, since texture rows run downwards. Clip y 1 gives 1 * -0.5 + 0.5 = 0, the top row. Depth
// passes through unchanged.
Matrix GraphicsEngine::ShadowTextureSpace()
{
    return Matrix(
        {0.5f, 0.0f, 0.0f, 0.0f, 0.0f, -0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.5f, 0.5f, 0.0f, 1.0f});
}

// Renders the shadow casters once, from the first directional light, into the baked map, on a
// command list of its own that is executed before returning. It overwrites the frame and light
// records, the timer values and the render queues, which are shared members, so it must not
// overlap with the recording of a frame.
void GraphicsEngine::BakeShadows(const RenderList& renderList)
{
    if (device == nullptr || gbuffer == nullptr || bakedShadowMap == nullptr)
    {
        return;
    }
    GraphicsCommandList list;
    if (!device->InitCommandList("Baking list", list))
    {
        return;
    }
    // The frame's first uploads, as the frame makes them.
    const HealthAndManaRecord healthAndMana{renderList.health, renderList.mana, {0.0f, 0.0f}};
    UpdateConstantBuffer(list, ConstantBufferSlot::HealthAndMana, &healthAndMana, sizeof(healthAndMana),
                         ConstantBufferSlot::HealthAndMana, VS | GS | PS);
    const Kiv::Timer* timer = Kiv::Engine::GetTimer();
    // Without a timer both times are zero.
    timerValues.totalSeconds = timer != nullptr ? static_cast<float>(timer->GetTotalTime()) : 0.0f;
    timerValues.frameSeconds = timer != nullptr ? timer->GetDeltaTime() : 0.0f;
    timerValues.effectValueB = 1.0f;
    UpdateConstantBuffer(list, ConstantBufferSlot::Timer, &timerValues, sizeof(timerValues),
                         ConstantBufferSlot::Timer, VS | CS | PS);
    list.SetSamplers(samplerBindings.data(), static_cast<std::uint32_t>(samplerBindings.size()), 0,
                     VS | CS | PS);

    for (const ScreenTarget target :
         {ScreenTarget::Hdr, ScreenTarget::HdrDebug, ScreenTarget::HalfResVolumetric})
    {
        list.ClearRenderTarget(*GetScreenTarget(target));
    }
    list.ClearRenderTarget(*backBuffer);
    list.ClearRenderTarget(*GetScreenTarget(ScreenTarget::Luminance));
    list.ClearRenderTarget(*GetScreenTarget(ScreenTarget::SceneDepth));
    list.ClearDepth(*depthBuffer);
    list.ClearRenderTarget(*GetScreenTarget(ScreenTarget::Uav));
    list.ClearGBuffer(*gbuffer);
    list.ClearRenderTarget(*GetScreenTarget(ScreenTarget::PlayerSilhouette));

    // With the identity as camera the sort depth is each object's world z.
    BuildRenderQueues(Matrix(), renderList);
    // The first directional light in the list is the one baked; further ones have no part in the
    // map.
    const Light* sun = nullptr;
    for (const Light* light : frameLights)
    {
        if (light->GetType() == LightType::Directional)
        {
            sun = light;
            break;
        }
    }
    Matrix view;
    Matrix regionTransform;
    // This must follow BuildRenderQueues, because the fit walks the queues, and must come before
    // the map is cleared and bound, because the fit may replace the texture.
    const bool fitted = sun != nullptr && FitBakedShadowMap(*sun, view, regionTransform);
    // The crop comes after the full projection, so the part of the light's box that holds casters
    // fills the whole map.
    const Matrix projection = BakedShadowProjection() * regionTransform;
    // Cleared even when there is no sun or the fit failed, so that no shadows from an earlier bake
    // remain.
    list.ClearDepth(*bakedShadowMap);
    list.SetRenderTarget(nullptr, bakedShadowMap.get());
    // Both records start from their defaults, so no camera or light from earlier work reaches the
    // caster pass.
    frameRecord = FrameBufferRecord();
    frameRecord.chargeEffect = chargeEffect ? 1.0f : 0.0f;
    lightRecord = LightBufferRecord();
    list.ClearPipelineOverride();
    // The override replaces the rasterizer state and pixel shader of whatever pipeline a caster
    // brings; its other states stay its own.
    list.SetPipelineOverride(GetPipelineState(BuiltInPipeline::BakedShadow),
                             PipelineOverrideFlags::RasterizerState | PipelineOverrideFlags::PixelShader);

    if (sun != nullptr)
    {
        LightData data;
        sun->GetLightData(data);
        const CommonUtilities::Vector3<float> position =
            CommonUtilities::Vector3<float>(data.direction[0], data.direction[1], data.direction[2]) *
            -BakedLightDistance;
        // Read from left to right: world to light view, to cropped clip space, to texture
        // coordinates. It uses the same view and projection as the caster pass, so a lookup lands
        // on the texel the caster was drawn to.
        bakedShadow.shadowMatrix = view * projection * ShadowTextureSpace();
        for (int i = 0; i < 3; ++i)
        {
            bakedShadow.lightColour[i] = data.colour[i];
            bakedShadow.lightDirection[i] = data.direction[i];
        }
        bakedShadow.virtualLightPosition[0] = position.x;
        bakedShadow.virtualLightPosition[1] = position.y;
        bakedShadow.virtualLightPosition[2] = position.z;
        // If the fit failed or there are more than MaxFrameLights lights, no casters are drawn and
        // the map stays at its cleared depth.
        if (fitted && frameLights.size() <= MaxFrameLights)
        {
            // The light's matrices take the camera's place in the frame record, and have to be
            // uploaded before the casters are drawn.
            frameRecord.view = view;
            frameRecord.projection = projection;
            UpdateConstantBuffer(list, ConstantBufferSlot::Light, &lightRecord, sizeof(lightRecord),
                                 ConstantBufferSlot::Light, PS);
            UpdateConstantBuffer(list, ConstantBufferSlot::Frame, &frameRecord, sizeof(frameRecord),
                                 ConstantBufferSlot::Frame, VS | GS | PS);
            DrawShadowCasters(list, GetPipelineState(BuiltInPipeline::BakedShadow),
                              GetPipelineState(PipelineVariant::DepthOnlyBakedShadow));
        }
    }
    list.Finish();
    device->ExecuteCommandList(list);
}

// World to light space. The light's transform gives the orientation only; its position is replaced
// by the virtual one, so moving the light without turning it changes nothing. A direction of (0,
// -1, 0) puts the viewpoint at (0, 10000, 0).
Matrix GraphicsEngine::BakedShadowView(const Light& sun)
{
    LightData data;
    sun.GetLightData(data);
    const CommonUtilities::Vector3<float> direction(data.direction[0], data.direction[1], data.direction[2]);
    Matrix lightFrame = sun.GetTransform();
    lightFrame.SetPosition(direction * -BakedLightDistance);
    return lightFrame.GetFastInverse();
}

// Projects the bounds of each caster in both queues onto the full shadow grid and sizes the map to
// the region they cover. On false, view has been written but regionTransform and the current map
// are unchanged.
bool GraphicsEngine::FitBakedShadowMap(const Light& sun, Matrix& view, Matrix& regionTransform)
{
    view = BakedShadowView(sun);
    const Matrix worldToClip = view * BakedShadowProjection();
    BakedShadowRegion region(BakedShadowGridSize);
    for (const auto& [queue, count] :
         {std::pair(&forwardQueue, forwardCount), std::pair(&deferredQueue, deferredCount)})
    {
        for (std::size_t i = 0; i < count; ++i)
        {
            const RenderItem& item = (*queue)[i];
            // Items that cast no shadow must not widen the region, which would cost texels for
            // nothing.
            if ((item.renderFlags & RenderFlag::IgnoreShadowPass) != 0 || item.mesh == nullptr)
            {
                continue;
            }
            if (item.skinned)
            {
                region.IncludeEverything();  // its pose moves the vertices beyond the mesh's bounds
                continue;
            }
            // An item with instances is placed by their transforms alone; its own world transform
            // counts only when the list is empty.
            if (item.instanceTransforms.empty())
            {
                region.Include(item.mesh->bounds, item.worldTransform * worldToClip);
            }
            for (const Matrix& instance : item.instanceTransforms)
            {
                region.Include(item.mesh->bounds, instance * worldToClip);
            }
        }
    }
    // Without casters one texel of far depth stands for the whole grid.
    const float width = region.IsEmpty() ? 1.0f : static_cast<float>(region.Width());
    const float height = region.IsEmpty() ? 1.0f : static_cast<float>(region.Height());
    // A map that already has the right size is kept, so baking again with the same extent
    // allocates nothing.
    if (bakedShadowMap->viewport.width != width || bakedShadowMap->viewport.height != height)
    {
        // The new map is built aside and swapped in only once it exists, so a failure leaves a
        // usable texture in the member.
        auto fitted = std::make_shared<Texture>();
        if (!CreateShadowMap(*fitted, width, height))
        {
            // The old map cannot hold this fit: it is cleared and the level runs without baked shadows.
            KIV_LOG_ERROR("The baked shadow map of {} x {} texels could not be made", width, height);
            return false;
        }
        bakedShadowMap = std::move(fitted);
    }
    regionTransform = region.ClipToRegion();
    return true;
}

// Shared by the three texture setters. An empty path leaves the slot as it is, so it cannot be
// used to remove a texture.
void GraphicsEngine::SetLevelTexture(const std::filesystem::path& path, std::shared_ptr<Texture>& slot)
{
    if (path.empty())
    {
        return;
    }
    // Loaded outside the lock: the frame never waits for a file.
    std::shared_ptr<Texture> texture = LoadTexture(path.string());
    // The lock covers only the pointer swap, which keeps the wait for the other side short.
    const std::lock_guard lock(levelVisualsMutex);
    slot = std::move(texture);
}

void GraphicsEngine::SetSkybox(const std::filesystem::path& path)
{
    SetLevelTexture(path, skybox);
}

void GraphicsEngine::SetCubemap(const std::filesystem::path& path)
{
    SetLevelTexture(path, environmentCubeMap);
}

void GraphicsEngine::SetColorGradingLut(const std::filesystem::path& path)
{
    SetLevelTexture(path, colourGradingTable);
}

void GraphicsEngine::SetFog(float density, float height)
{
    // Both values change under one lock, so TakeLevelVisuals cannot pair a new density with an old
    // height.
    const std::lock_guard lock(levelVisualsMutex);
    fogDensity = density;
    fogHeight = height;
}

// Returns a shared pointer of its own, so the texture outlives a later SetSkybox for as long as
// the caller holds it.
std::shared_ptr<Texture> GraphicsEngine::GetSkybox() const
{
    const std::lock_guard lock(levelVisualsMutex);
    return skybox;
}

std::shared_ptr<Texture> GraphicsEngine::GetCubemap() const
{
    const std::lock_guard lock(levelVisualsMutex);
    return environmentCubeMap;
}

std::shared_ptr<Texture> GraphicsEngine::GetColorGradingLut() const
{
    const std::lock_guard lock(levelVisualsMutex);
    return colourGradingTable;
}

// Density and height are locked separately by their getters; a SetFog between the two calls gives
// values from different settings.
float GraphicsEngine::GetFogDensity() const
{
    const std::lock_guard lock(levelVisualsMutex);
    return fogDensity;
}

float GraphicsEngine::GetFogHeight() const
{
    const std::lock_guard lock(levelVisualsMutex);
    return fogHeight;
}

// Copies the level's visuals under one lock into the frame's own set, which can then be read
// without locking. The copied pointers keep the textures alive until the next call, even if a
// level replaces them meanwhile. Each setter locks on its own, so a snapshot taken during loading
// may mix new and old visuals.
void GraphicsEngine::TakeLevelVisuals()
{
    const std::lock_guard lock(levelVisualsMutex);
    frameVisuals.skybox = skybox;
    frameVisuals.cubemap = environmentCubeMap;
    frameVisuals.colourGradingTable = colourGradingTable;
    frameVisuals.fogDensity = fogDensity;
    frameVisuals.fogHeight = fogHeight;
}
