// The recording of one frame.
#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/render/EmitterOwner.h"
#include "engine/render/FrameFolds.h"
#include "engine/render/GBuffer.h"
#include "engine/render/GraphicsCommandList.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/Light.h"
#include "engine/render/LightScreenBounds.h"
#include "engine/render/Material.h"
#include "engine/render/PipelineState.h"
#include "engine/render/RenderFlag.h"
#include "engine/render/ShaderStageFlags.h"
#include "engine/render/Texture.h"
#include "engine/world/Actor.h"
#include "engine/world/Scene.h"
#include "engine/world/SceneProvider.h"
#include "engine/world/components/CameraComponent.h"

namespace
{
using Matrix = CommonUtilities::Matrix4x4<float>;
using Vector4 = CommonUtilities::Vector4<float>;

constexpr std::uint32_t VS = ShaderStageFlags::Vertex;
constexpr std::uint32_t GS = ShaderStageFlags::Geometry;
constexpr std::uint32_t CS = ShaderStageFlags::Compute;
constexpr std::uint32_t PS = ShaderStageFlags::Pixel;

constexpr std::int32_t NormalMode = 0;
constexpr std::int32_t WireframeMode = 9;
constexpr std::uint32_t ShadowOverride =
    PipelineOverrideFlags::RasterizerState | PipelineOverrideFlags::PixelShader;
constexpr std::uint32_t PointShadowOverride = ShadowOverride | PipelineOverrideFlags::GeometryShader;
constexpr float TrailFadeSeconds = 5.0f;
constexpr float TrailPointSeconds = 5.0f;
constexpr float TrailJumpSquared = 10000.0f;  // 100 units
constexpr std::uint32_t FirstSpotShadowRegister = 101;
constexpr std::uint32_t FirstPointShadowRegister = 110;
constexpr std::size_t GBufferWorldPositionIndex = 5;
constexpr std::size_t GBufferObjectIdIndex = 6;
static_assert(GBuffer::Targets[GBufferWorldPositionIndex].name == "WorldPosition");
static_assert(GBuffer::Targets[GBufferObjectIdIndex].name == "ObjectID");

// Closes the annotation it opened when it goes out of scope.
class Annotation
{
public:
    Annotation(GraphicsCommandList& list, std::string_view name) : list(list) { list.BeginEvent(name); }
    ~Annotation() { list.EndEvent(); }
    Annotation(const Annotation&) = delete;
    Annotation& operator=(const Annotation&) = delete;

private:
    GraphicsCommandList& list;
};
}  // namespace

void GraphicsEngine::BindTexture(GraphicsCommandList& list, const Texture* texture, std::uint32_t reg,
                                 std::uint32_t stageFlags)
{
    list.SetShaderResources(&texture, 1, reg, stageFlags);
}

void GraphicsEngine::AdvancePlayerTrail(const Vector4& player, float frameSeconds)
{
    for (Vector4& point : playerTrail)
    {
        point.w = std::clamp(point.w - frameSeconds / TrailFadeSeconds, 0.0f, 1.0f);
    }
    trailTimer += frameSeconds;
    const float dx = player.x - playerTrail[0].x;
    const float dy = player.y - playerTrail[0].y;
    const float dz = player.z - playerTrail[0].z;
    if (dx * dx + dy * dy + dz * dz > TrailJumpSquared || trailTimer >= TrailPointSeconds)
    {
        trailTimer = 0.0f;
        std::move_backward(playerTrail.begin(), playerTrail.end() - 1, playerTrail.end());
        playerTrail[0] = Vector4(player.x, player.y, player.z, 1.0f);
    }
}

void GraphicsEngine::UploadFogVolumes(GraphicsCommandList& list)
{
    VolumeBufferRecord volumes;
    volumes.fogHeight = frameVisuals.fogHeight;
    volumes.fogDensity = frameVisuals.fogDensity;
    const Kiv::SceneProvider* provider = Kiv::ServiceRegistry::Get<Kiv::SceneProvider>();
    const std::vector<Actor*>* tagged = provider != nullptr && provider->scene != nullptr
                                            ? provider->scene->FindTagList("boxvolume")
                                            : nullptr;
    if (tagged != nullptr)
    {
        // The table holds eight volumes; further tagged actors are left out.
        const std::size_t count = std::min(tagged->size(), MaxFogVolumes);
        for (std::size_t i = 0; i < count; ++i)
        {
            if ((*tagged)[i] != nullptr)
            {
                volumes.volumes[i].transform = (*tagged)[i]->transform;
            }
            volumes.volumes[i].parameters[0] = 1.0f;
            volumes.volumes[i].parameters[1] = 1.0f;
        }
        volumes.volumeCount = static_cast<std::int32_t>(count);
    }
    fogVolumeCount = volumes.volumeCount;
    UpdateConstantBuffer(list, ConstantBufferSlot::Volume, &volumes, sizeof(volumes),
                         ConstantBufferSlot::Volume, CS | PS);
}

void GraphicsEngine::RenderTextureQueue(GraphicsCommandList& list)
{
    const Annotation queue(list, "Render Texture Queue");
    for (RenderTextureRequest& request : renderTextureRequests)
    {
        if (request.pipelineState == nullptr || request.target == nullptr)
        {
            continue;
        }
        const Annotation one(list, std::string("Render: ") + request.pipelineState->name);
        if (request.clearTarget)
        {
            list.SetRenderTarget(nullptr, nullptr);
            list.ClearRenderTarget(*request.target);
        }
        list.SetPipelineState(*request.pipelineState);
        list.SetRenderTarget(request.target, nullptr);
        for (const auto& [reg, texture] : request.inputs)
        {
            if (texture != nullptr)
            {
                BindTexture(list, texture, static_cast<std::uint32_t>(reg), request.stageFlags);
            }
        }
        list.Draw(4);
        for (const auto& [reg, texture] : request.inputs)
        {
            if (texture != nullptr)
            {
                list.UnbindShaderResources(static_cast<std::uint32_t>(reg), 1, request.stageFlags);
            }
        }
    }
    renderTextureRequests.clear();
}

void GraphicsEngine::ClearFrameTargets(GraphicsCommandList& list)
{
    if (!Folds(FrameFold::Clears))
    {
        // Every target the frame uses, each at the start of every frame.
        for (const ScreenTarget target : {ScreenTarget::Hdr, ScreenTarget::HdrDebug})
        {
            list.ClearRenderTarget(*GetScreenTarget(target));
        }
        list.ClearRenderTarget(*backBuffer);
        for (const ScreenTarget target : {ScreenTarget::Luminance, ScreenTarget::SceneDepth})
        {
            list.ClearRenderTarget(*GetScreenTarget(target));
        }
        list.ClearDepth(*FrameDepthBuffer());
        list.ClearRenderTarget(*GetScreenTarget(ScreenTarget::Uav));
        list.ClearGBuffer(*gbuffer);
        for (const ScreenTarget target :
             {ScreenTarget::PlayerSilhouette, ScreenTarget::ObjectId, ScreenTarget::SubObjectId})
        {
            list.ClearRenderTarget(*GetScreenTarget(target));
        }
        return;
    }
    // A clear costs a full pass over the target on the software rasteriser, so only what a pass reads before
    // anything writes it is cleared: the G-buffer's world position (its w says where a surface was drawn,
    // and every reader of the other G-buffer targets asks it first) and its object ids. "HDRTex" is cleared
    // by the lighting pass unless the sky and the sun's pass write all of it, and the depth buffer before the
    // G-buffer pass; the back buffer, "LuminanceTex", "SceneDepth" and the flip-flop target are written
    // whole by full-screen passes before they are read.
    list.ClearGBufferTarget(*gbuffer, GBufferWorldPositionIndex);
    list.ClearGBufferTarget(*gbuffer, GBufferObjectIdIndex);
    // Nothing in the frame draws these: they are cleared when they are new (at start-up and at a new size).
    const ClientSize client = GetClientSize();
    if (client.width != idleTargetsClearedAt.width || client.height != idleTargetsClearedAt.height)
    {
        for (const ScreenTarget target :
             {ScreenTarget::HdrDebug, ScreenTarget::Uav, ScreenTarget::PlayerSilhouette,
              ScreenTarget::ObjectId, ScreenTarget::SubObjectId})
        {
            list.ClearRenderTarget(*GetScreenTarget(target));
        }
        idleTargetsClearedAt = client;
    }
}

void GraphicsEngine::FillFrameLightBuffer()
{
    lightRecord = LightBufferRecord();
    // The light buffer holds eight records; the lights after the eighth are left out of it.
    const std::size_t count = std::min(frameLights.size(), MaxFrameLights);
    for (std::size_t i = 0; i < count; ++i)
    {
        frameLights[i]->GetLightData(lightRecord.lights[i]);
    }
    lightRecord.count = static_cast<std::uint32_t>(count);
}

void GraphicsEngine::RenderDynamicShadows(GraphicsCommandList& list, const Matrix& cameraTransform)
{
    directionalShadowMap = nullptr;
    spotShadowMaps.clear();
    pointShadowMaps.clear();
    if (frameLights.size() > MaxFrameLights)
    {
        return;  // every map keeps what it held
    }
    const PipelineState& shadowState = GetPipelineState(BuiltInPipeline::DynamicShadow);
    const CommonUtilities::Vector3<float> camera = cameraTransform.GetPosition();
    for (Light* light : frameLights)
    {
        const bool point = light->GetType() == LightType::Point;
        list.SetPipelineOverride(shadowState, point ? PointShadowOverride : ShadowOverride);
        if (!light->CastsShadow())
        {
            continue;
        }
        const Annotation shadows(list, "Render Shadows");
        Texture& map = light->GetShadowMap();
        list.ClearDepth(map);
        list.SetRenderTarget(nullptr, &map);
        frameRecord.view = light->GetTransform().GetFastInverse();
        frameRecord.projection = light->GetProjection();
        frameRecord.cameraPosition = Vector4(camera.x, camera.y, camera.z, 1.0f);
        switch (light->GetType())
        {
            case LightType::Directional:
                directionalShadowMap = &map;
                break;
            case LightType::Spot:
                light->SetShadowIndex(static_cast<std::uint32_t>(spotShadowMaps.size()));
                spotShadowMaps.push_back(&map);
                break;
            case LightType::Point:
                light->SetShadowIndex(static_cast<std::uint32_t>(pointShadowMaps.size()));
                pointShadowMaps.push_back(&map);
                break;
        }
        if (point)
        {
            // One record holding only the light's position: the geometry stage draws into the six faces.
            lightRecord = LightBufferRecord();
            const CommonUtilities::Vector3<float> position = light->GetTransform().GetPosition();
            lightRecord.lights[0].position[0] = position.x;
            lightRecord.lights[0].position[1] = position.y;
            lightRecord.lights[0].position[2] = position.z;
            lightRecord.count = 1;
            UpdateConstantBuffer(list, ConstantBufferSlot::Light, &lightRecord, sizeof(lightRecord),
                                 ConstantBufferSlot::Light, GS | PS);
        }
        else
        {
            // Its own record for the geometry stage too: left at a point light's, the geometry stage would
            // take this pass for a cube pass and draw the map as six faces.
            lightRecord = LightBufferRecord();
            UpdateConstantBuffer(list, ConstantBufferSlot::Light, &lightRecord, sizeof(lightRecord),
                                 ConstantBufferSlot::Light, GS | PS);
        }
        UpdateConstantBuffer(list, ConstantBufferSlot::Frame, &frameRecord, sizeof(frameRecord),
                             ConstantBufferSlot::Frame, VS | GS | PS);
        DrawShadowCasters(list, shadowState, GetPipelineState(PipelineVariant::DepthOnlyShadow));
    }
}

void GraphicsEngine::DrawShadowCasters(GraphicsCommandList& list, const PipelineState& cutOut,
                                       const PipelineState& depthOnly)
{
    const std::uint32_t flags = list.GetOverrideFlags();
    bool depthOnlyInForce = false;
    for (const auto& [queue, count] :
         {std::pair(&forwardQueue, forwardCount), std::pair(&deferredQueue, deferredCount)})
    {
        for (std::size_t i = 0; i < count; ++i)
        {
            const RenderItem& item = (*queue)[i];
            if ((item.renderFlags & RenderFlag::IgnoreShadowPass) != 0)
            {
                continue;
            }
            // The shadow pixel shader only cuts out texels of albedo alpha below one half and the dissolved
            // parts of an item whose effect runs; it writes nothing. Where it can cut nothing, depth alone
            // gives the same map, and the rasteriser skips the shading of every covered texel.
            const Texture* albedo = item.material != nullptr ? item.material->textures[0].get() : nullptr;
            const bool depthOnlyItem = !item.effectActive && albedo != nullptr && albedo->opaque;
            if (depthOnlyItem != depthOnlyInForce)
            {
                list.SetPipelineOverride(depthOnlyItem ? depthOnly : cutOut, flags);
                depthOnlyInForce = depthOnlyItem;
            }
            DrawRenderItem(item, list);
        }
    }
    if (depthOnlyInForce)
    {
        list.SetPipelineOverride(cutOut, flags);
    }
}

void GraphicsEngine::RenderGBuffer(GraphicsCommandList& list)
{
    {
        const Annotation gbufferPass(list, "Render deferred items to GBuffer");
        BindTexture(list, erosionTexture.get(), 67, PS);
        for (std::size_t i = 0; i < deferredCount; ++i)
        {
            DrawRenderItem(deferredQueue[i], list);
        }
    }
    list.UnbindShaderResources(0, 16, PS);
    BindTexture(list, directionalShadowMap, 100, CS | PS);
    if (!spotShadowMaps.empty())
    {
        list.SetShaderResources(spotShadowMaps.data(), static_cast<std::uint32_t>(spotShadowMaps.size()),
                                FirstSpotShadowRegister, PS);
    }
    if (!pointShadowMaps.empty())
    {
        list.SetShaderResources(pointShadowMaps.data(), static_cast<std::uint32_t>(pointShadowMaps.size()),
                                FirstPointShadowRegister, GS | PS);
    }
    list.UnbindGBuffer(gbuffer.get(), 0, VS | GS | PS);
    list.SetGBufferResources(*gbuffer, 0, PS);
}

const PipelineState& GraphicsEngine::LightPassPipeline(const Light& light) const
{
    const bool shadowed = light.CastsShadow();
    switch (light.GetType())
    {
        case LightType::Directional:
            return shadowed ? GetPipelineState(BuiltInPipeline::DeferredDirLight)
                            : GetPipelineState(PipelineVariant::DirLightNoShadow);
        case LightType::Point:
            return GetPipelineState(shadowed ? PipelineVariant::PointLightShadowed
                                             : PipelineVariant::PointLightNoShadow);
        case LightType::Spot:
            break;
    }
    return GetPipelineState(shadowed ? PipelineVariant::SpotLightShadowed
                                     : PipelineVariant::SpotLightNoShadow);
}

const PipelineState* GraphicsEngine::SunAndAmbientPipeline() const
{
    if (!Folds(FrameFold::SunAndAmbient) || debugRenderMode != NormalMode || deferredCount == 0 ||
        frameLights.empty() || frameLights.front()->GetType() != LightType::Directional)
    {
        return nullptr;
    }
    return frameLights.front()->CastsShadow() ? &GetPipelineState(PipelineVariant::SunAndAmbient)
                                              : &GetPipelineState(PipelineVariant::SunAndAmbientNoShadow);
}

void GraphicsEngine::RenderDeferredLighting(GraphicsCommandList& list)
{
    // In a normal frame whose first light is the sun, the sun's pass also draws the surfaces' own and
    // ambient light, opaque, after the sky pass has drawn the pixels without geometry: together they write
    // every pixel of "HDRTex", which then needs no clear, and the emissive pass is left out.
    const PipelineState* sunAndAmbient = SunAndAmbientPipeline();
    Texture& hdr = *GetScreenTarget(ScreenTarget::Hdr);
    {
        const Annotation lighting(list, "Start Lighting Pass");
        const Annotation lightPass(list, "Render Deferred Items Lightpass");
        list.SetPipelineState(GetPipelineState(BuiltInPipeline::Default));
        if (sunAndAmbient == nullptr)
        {
            list.ClearRenderTarget(hdr);
        }
        list.SetRenderTarget(&hdr, nullptr);
        list.SetGBufferResources(*gbuffer, 0, PS);
        BindTexture(list, GetScreenTarget(ScreenTarget::Half), 97, PS);
        if (deferredCount > 0 && !frameLights.empty())
        {
            DrawLightPasses(list, hdr, sunAndAmbient);
        }
    }
    if (debugRenderMode == NormalMode && sunAndAmbient == nullptr)
    {
        list.SetPipelineState(GetPipelineState(BuiltInPipeline::Emissive));
        list.Draw(4);
    }
}

void GraphicsEngine::DrawLightPasses(GraphicsCommandList& list, Texture& hdr,
                                     const PipelineState* sunAndAmbient)
{
    // The passes drawn at the far plane test the frame's depth without writing it; the plain directional
    // pass (a second sun, a debug view) would write it, so it draws without.
    bool depthBound = false;
    auto bindDepth = [&](bool wanted)
    {
        if (wanted != depthBound)
        {
            list.SetRenderTarget(&hdr, wanted ? FrameDepthBuffer() : nullptr);
            depthBound = wanted;
        }
    };
    const auto width = static_cast<std::uint32_t>(hdr.viewport.width);
    const auto height = static_cast<std::uint32_t>(hdr.viewport.height);
    for (Light* light : frameLights)
    {
        lightRecord = LightBufferRecord();
        const LightData& data = light->GetLightData(lightRecord.lights[0]);
        lightRecord.count = 1;
        const bool directional = light->GetType() == LightType::Directional;
        const bool folded = sunAndAmbient != nullptr && light == frameLights.front();
        // A point or spot light adds nothing beyond its range (its falloff reaches zero there), so its
        // pass is cut to the pixels that range can cover, and a light that covers none is not drawn.
        PixelRect reach;
        if (!directional)
        {
            reach =
                SphereScreenBounds(LightReach(data), frameRecord.view, frameRecord.projection, width, height);
            if (reach.IsEmpty())
            {
                continue;
            }
        }
        UpdateConstantBuffer(list, ConstantBufferSlot::Light, &lightRecord, sizeof(lightRecord),
                             ConstantBufferSlot::Light, directional ? PS | CS : PS | VS);
        bindDepth(folded || !directional);
        if (folded)
        {
            list.SetPipelineState(GetPipelineState(PipelineVariant::Sky));
            list.Draw(4);
            list.SetPipelineState(*sunAndAmbient);
        }
        else
        {
            if (!directional)
            {
                list.SetScissorRect(reach.left, reach.top, reach.right, reach.bottom);
            }
            list.SetPipelineState(LightPassPipeline(*light));
        }
        list.Draw(4);
    }
    bindDepth(false);
}

void GraphicsEngine::RenderParticles(GraphicsCommandList& list)
{
    UpdateConstantBuffer(list, ConstantBufferSlot::Frame, &frameRecord, sizeof(frameRecord),
                         ConstantBufferSlot::Frame, VS | GS | PS);
    for (EmitterOwner* system : frameParticleSystems)
    {
        RenderParticleSystem(list, *system);
    }
}

void GraphicsEngine::RenderWireframe(GraphicsCommandList& list)
{
    const Annotation wiremesh(list, "Render wiremesh");
    // A scaled frame has no depth buffer of the back buffer's size; the wireframe view tests no depth.
    list.SetRenderTarget(backBuffer.get(), renderScale < 1.0f ? nullptr : depthBuffer.get());
    list.SetPipelineState(GetPipelineState(BuiltInPipeline::Wireframe));
    for (std::size_t i = 0; i < wireframeCount; ++i)
    {
        DrawRenderItem(wireframeQueue[i], list);
    }
}

void GraphicsEngine::RenderFrame(GraphicsCommandList& list, const Matrix& cameraTransform,
                                 const Matrix& projection, const Matrix& inverseProjection,
                                 const RenderList& renderList, const Vector4& playerPosition,
                                 float fieldOfView)
{
    if (device == nullptr || gbuffer == nullptr)
    {
        return;
    }
    TakeLevelVisuals();
    list.BindCubeOnlyGeometryShaders(!Folds(FrameFold::CubeOnlyGeometryStage));
    // 1. Player values and the timer.
    const HealthAndManaRecord healthAndMana{renderList.health, renderList.mana, {0.0f, 0.0f}};
    UpdateConstantBuffer(list, ConstantBufferSlot::HealthAndMana, &healthAndMana, sizeof(healthAndMana),
                         ConstantBufferSlot::HealthAndMana, VS | GS | PS);
    const Kiv::Timer* timer = Kiv::Engine::GetTimer();
    const float frameSeconds = timer != nullptr ? timer->GetDeltaTime() : 0.0f;
    timerValues.totalSeconds = timer != nullptr ? static_cast<float>(timer->GetTotalTime()) : 0.0f;
    timerValues.frameSeconds = frameSeconds;
    timerValues.effectValueB = 1.0f;
    UpdateConstantBuffer(list, ConstantBufferSlot::Timer, &timerValues, sizeof(timerValues),
                         ConstantBufferSlot::Timer, VS | CS | PS);
    // 2 to 5.
    AdvancePlayerTrail(playerPosition, frameSeconds);
    list.SetSamplers(samplerBindings.data(), static_cast<std::uint32_t>(samplerBindings.size()), 0,
                     VS | CS | PS);
    UploadFogVolumes(list);
    RenderTextureQueue(list);
    // 6 to 9.
    ClearFrameTargets(list);
    list.SetRenderTarget(GetScreenTarget(ScreenTarget::Hdr), nullptr);
    list.SetPipelineState(GetPipelineState(BuiltInPipeline::Default));
    BindTexture(list, brdfLookup.get(), 99, PS);
    // The fog pass lights its fog with the sky, so the skybox is bound for its stages too.
    BindTexture(list, frameVisuals.skybox.get(), 92, GS | CS | PS);
    BindTexture(list, frameVisuals.cubemap.get(), 98, GS | PS);
    UpdateConstantBuffer(list, ConstantBufferSlot::BakedShadow, &bakedShadow, sizeof(bakedShadow),
                         ConstantBufferSlot::BakedShadow, GS | CS | PS);
    BindTexture(list, bakedShadowMap.get(), 91, GS | CS | PS);
    const DebugBufferRecord debug{debugRenderMode, {0, 0, 0}};
    UpdateConstantBuffer(list, ConstantBufferSlot::Debug, &debug, sizeof(debug), ConstantBufferSlot::Debug,
                         PS);
    {
        const Annotation sorting(list, "Start Sort Batching");
        BuildRenderQueues(cameraTransform, renderList);
    }
    // 10. Shadow maps.
    frameRecord = FrameBufferRecord();
    lightRecord = LightBufferRecord();
    {
        const Annotation shadows(list, "Start Shadow Render");
        RenderDynamicShadows(list, cameraTransform);
    }
    // 11.
    FillFrameLightBuffer();
    UpdateConstantBuffer(list, ConstantBufferSlot::Light, &lightRecord, sizeof(lightRecord),
                         ConstantBufferSlot::Light, PS);
    list.ClearPipelineOverride();
    // 12. The world: the frame's camera and constants, then the G-buffer.
    list.BeginEvent("Start World Render");
    const ClientSize client = GetRenderSize();
    const CommonUtilities::Vector3<float> camera = cameraTransform.GetPosition();
    const Matrix view = cameraTransform.GetFastInverse();
    frameRecord.view = view;
    frameRecord.projection = projection;
    frameRecord.inverseProjection = inverseProjection;
    frameRecord.cameraPosition = Vector4(camera.x, camera.y, camera.z, 1.0f);
    frameRecord.playerPosition = playerPosition;
    frameRecord.playerTrail = playerTrail;
    frameRecord.clientWidth = client.width;
    frameRecord.clientHeight = client.height;
    frameRecord.fieldOfView = 0.0f;
    frameRecord.playerObjectId = renderList.playerObjectId;
    frameRecord.chargeEffect = chargeEffect ? 1.0f : 0.0f;
    UpdateConstantBuffer(list, ConstantBufferSlot::Frame, &frameRecord, sizeof(frameRecord),
                         ConstantBufferSlot::Frame, VS | GS | CS | PS);
    UpdateConstantBuffer(list, ConstantBufferSlot::Debug, &debug, sizeof(debug), ConstantBufferSlot::Debug,
                         PS);
    UpdateConstantBuffer(list, ConstantBufferSlot::Light, &lightRecord, sizeof(lightRecord),
                         ConstantBufferSlot::Light, PS);
    UpdateConstantBuffer(list, ConstantBufferSlot::PostProcess, &postProcess, sizeof(postProcess),
                         ConstantBufferSlot::PostProcess, PS);
    list.ClearDepth(*FrameDepthBuffer());
    list.SetGBufferTargets(gbuffer.get(), FrameDepthBuffer());
    RenderGBuffer(list);
    // 14. Scene depth.
    {
        const Annotation depth(list, "Render scene depth from Deferred items");
        list.SetRenderTarget(GetScreenTarget(ScreenTarget::SceneDepth), nullptr);
        list.SetPipelineState(GetPipelineState(BuiltInPipeline::Depth));
        list.Draw(4);
        list.SetRenderTarget(nullptr, nullptr);
    }
    BindTexture(list, GetScreenTarget(ScreenTarget::SceneDepth), 93, VS | CS | PS);
    // 15 and 16. Ambient occlusion, then the lights.
    RenderAmbientOcclusion(list);
    list.ClearPipelineOverride();
    RenderDeferredLighting(list);
    // 17. Forward items with every light of the frame.
    list.ClearPipelineOverride();
    FillFrameLightBuffer();
    UpdateConstantBuffer(list, ConstantBufferSlot::Light, &lightRecord, sizeof(lightRecord),
                         ConstantBufferSlot::Light, PS);
    list.SetRenderTarget(GetScreenTarget(ScreenTarget::Hdr), FrameDepthBuffer());
    {
        const Annotation forward(list, "Render Forward items");
        for (std::size_t i = 0; i < forwardCount; ++i)
        {
            DrawRenderItem(forwardQueue[i], list);
        }
    }
    // 18. Particles, with the field of view from here on.
    frameRecord.fieldOfView = fieldOfView;
    {
        const Annotation particles(list, "Particles");
        RenderParticles(list);
    }
    // 19 to 22. Bloom, the final image, the wireframe view and the screen-space text.
    if (debugRenderMode == NormalMode)
    {
        RenderBloom(list);
        list.UnbindRenderTargets();
        frameRecord.view = view;
        frameRecord.projection = projection;
        frameRecord.fieldOfView = fieldOfView;
        if (fieldOfView < 0.1f)
        {
            if (const Actor* cameraActor = FindFirstActorWithTag("camera"))
            {
                if (const auto* component = const_cast<Actor*>(cameraActor)->GetComponent<CameraComponent>())
                {
                    frameRecord.fieldOfView = component->GetProjection().GetFov();
                }
            }
        }
        UpdateConstantBuffer(list, ConstantBufferSlot::Frame, &frameRecord, sizeof(frameRecord),
                             ConstantBufferSlot::Frame, VS | PS);
    }
    RenderFinalComposite(list);
    if (debugRenderMode == WireframeMode && wireframeCount > 0)
    {
        RenderWireframe(list);
    }
    {
        const Annotation screen(list, "Render Screenspace stuff");
        list.SetRenderTarget(backBuffer.get(), nullptr);
        RenderScreenText(list);
    }
    // The world's annotation closes with the frame, so that every group of the frame is balanced.
    list.EndEvent();
}
