#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Fnv1a.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Vector4.h"
#include "engine/render/FrameConstants.h"
#include "engine/render/FullscreenInput.h"
#include "engine/render/GpuBuffer.h"
#include "engine/render/ParticleSystemFile.h"
#include "engine/render/RenderBatchIndex.h"
#include "engine/render/RenderItem.h"
#include "engine/render/RenderList.h"
#include "engine/render/RenderTextureRequest.h"
#include "engine/render/Sampler.h"
#include "engine/render/Shader.h"
#include "engine/render/ShaderDiagnostic.h"
#include "engine/render/TextureCache.h"
#include "engine/render/TextureSlotMap.h"

class Font;
struct GBuffer;
class GraphicsCommandList;
class EmitterSettings;
class Light;
class Material;
class Mesh;
struct PipelineState;
struct PipelineStateDesc;
class RHIDevice;
class ShaderInfo;
class Texture;
class TextWidget;
struct SDL_Window;
class VideoTexture;

namespace Kiv::Gpu
{
enum class BackendKind;
}

// The built-in pipeline states, in the order start-up creates them.
enum class BuiltInPipeline : std::uint8_t
{
    ObjectId,
    SubObjectId,
    Fxaa,
    DeferredDirLight,
    BrdfLut,
    DeferredPointLight,
    DeferredSpotLight,
    Default,
    Silhouette,
    Outline,
    Video,
    CombineAdd,
    CombineOpaque,
    DynamicShadow,  // "Shadow_PSO" of the per-frame shadow maps (front faces culled)
    BakedShadow,    // "Shadow_PSO" of the baked map (depth bias)
    Wireframe,
    ToneMapping,
    VolumetricFog,
    Emissive,
    Luminance,
    Resampler,
    GaussianBlur,
    Combine,
    Ssao,
    Depth,
    Count,
};

// Pipelines that stand in for a built-in one under its name, with a pixel shader that leaves out work the
// frame does not need this time: the software rasteriser runs both sides of every branch, so a light
// without a dynamic shadow or a frame without the charge effect would still pay for them.
enum class PipelineVariant : std::uint8_t
{
    DirLightNoShadow,
    PointLightNoShadow,
    SpotLightNoShadow,
    // The point and spot light passes of lights that cast a shadow, cut like those without one: drawn at
    // the far plane against the frame's depth (no light on the sky) and inside the light's rectangle.
    PointLightShadowed,
    SpotLightShadowed,
    // The sky where no geometry was drawn, before the sun's pass lights the rest.
    Sky,
    ToneMappingNoCharge,
    // The tone mapping of a normal frame without the charge effect and without a grading table.
    ToneMappingPlain,
    Upscale,  // not a stand-in: the pass that scales a frame drawn below the client size up
    // Not stand-ins either: passes that do the work of two, so that the frame needs no full-size pass
    // between them. The sun's pass with the emissive pass's light folded in, drawn opaque as the first
    // light of a normal frame (so "HDRTex" needs no clear), with and without its dynamic shadow; the
    // bloom's bright pass straight into "halfTex" (the tone mapping adds the blurred result from there).
    SunAndAmbient,
    SunAndAmbientNoShadow,
    BrightDownsample,
    // The shadow pipelines without a pixel shader, for casters whose albedo is opaque and that are not
    // dissolving: the shadow pixel shader would cut nothing out of them, and without it the rasteriser
    // writes depth alone.
    DepthOnlyShadow,
    DepthOnlyBakedShadow,
    // The fog without the fog-volume loop, for the frames that have no volume: the software rasteriser
    // runs a loop's body once even when it runs no turn, and that body is most of the fog's cost.
    VolumetricFogNoVolumes,
    // The scale-up with the interface composited over the picture as it goes.
    UpscaleInterface,
    // The anti-aliasing with the interface composited over the picture as it goes.
    FxaaInterface,
    Count,
};

// The render targets that follow the window's client size, in the order start-up creates them.
enum class ScreenTarget : std::uint8_t
{
    ObjectId,
    SubObjectId,
    Hdr,
    Uav,
    HdrDebug,
    HalfResVolumetric,
    UpsampledVolumetric,
    Luminance,
    Half,
    QuarterA,
    QuarterB,
    PlayerSilhouette,
    SceneDepth,
    FlipFlopBackBuffer,
    Count,
};

// The process-wide deferred renderer: start-up of the device and of everything the frame draws with
// (constant buffers, shaders, pipeline states, render targets, samplers, built-in materials, the BRDF
// table, the ambient-occlusion kernel, the instance buffer), materials, textures and meshes, and the
// recording of each frame: shadow maps, the G-buffer, deferred lighting, forward items, the final image.
class GraphicsEngine
{
public:
    static constexpr std::int32_t DebugRenderModeCount = 11;
    static constexpr std::uint32_t InstanceBufferCapacity = 1024;

    struct ClientSize
    {
        std::uint32_t width = 0;
        std::uint32_t height = 0;
    };

    static GraphicsEngine& GetInstance();

    GraphicsEngine(const GraphicsEngine&) = delete;
    GraphicsEngine& operator=(const GraphicsEngine&) = delete;

    // Start-up on the window: the render device (borderless over its monitor, with its swap chain and
    // depth buffer), then everything the frame draws with. False when the device, a built-in pipeline
    // state, a render target, the baked shadow map or the instance buffer cannot be made; a built-in
    // shader missing from the "Shaders" folder (or refused there) throws std::out_of_range naming its file.
    bool Initialize(SDL_Window* window, bool materialTracking);
    // Tests and tools: the same start-up without a window, at a fixed client size, on the given backend.
    bool InitializeHeadless(Kiv::Gpu::BackendKind backend, std::uint32_t width, std::uint32_t height,
                            bool materialTracking);
    // Tests and tools: only the render device without a window (no built-in shaders, targets or
    // materials), for work that needs nothing else.
    bool InitializeHeadlessDevice(Kiv::Gpu::BackendKind backend, std::uint32_t width, std::uint32_t height,
                                  bool materialTracking);

    bool InitCommandList(std::string_view name, GraphicsCommandList& commandList);
    void ExecuteCommandList(GraphicsCommandList& commandList);
    // A dynamic constant buffer under the slot; a slot that has one keeps it (and true is returned).
    bool CreateConstantBuffer(std::uint8_t slot, std::string_view name, std::uint32_t byteSize);
    // Writes the slot's buffer on the list and binds it at the register for the stages; false (nothing
    // bound) for a slot without a buffer or a write that fails.
    bool UpdateConstantBuffer(GraphicsCommandList& commandList, std::uint8_t slot, const void* data,
                              std::size_t byteCount, std::int32_t reg, std::uint32_t stageFlags);
    // The slot's buffer, or null.
    const GpuBuffer* GetConstantBuffer(std::uint8_t slot) const;
    // Binds the back buffer and the depth buffer as the single render target of the immediate context.
    void SetBackBufferRenderTarget();
    void Present();

    // The window's client size in pixels; 0 x 0 without a window.
    ClientSize GetClientSize() const;
    // The size the 3D frame is drawn at: the client size times the render scale (truncated). The G-buffer,
    // the screen targets and the frame's depth buffer have it; one pass scales the finished frame up into
    // the back buffer, and the interface and the debug text are drawn over it at the client size.
    ClientSize GetRenderSize() const;
    float GetRenderScale() const { return renderScale; }
    // The render scale of a window start-up: the setting's number when it is one in [0.25, 1]; else, on a
    // GPU (glRenderer is the context's GL_RENDERER string), 1; on a software rasteriser the largest scale
    // that keeps the frame within RenderPixelBudget pixels (it shades a frame of that size about 30 times a
    // second), at least 0.25 and at most LargestDefaultRenderScale. There a small window is still drawn a
    // little below its size: with the frame's fixed costs a full-size 640x360 frame does not reach 60
    // frames a second, where one at 75% each way does. No window (0 x 0) gives 1. The setting is
    // KIV_RENDER_SCALE's text or null.
    static float ChooseRenderScale(std::uint32_t clientWidth, std::uint32_t clientHeight, const char* setting,
                                   std::string_view glRenderer);
    static constexpr double RenderPixelBudget = 800.0 * 450.0;
    static constexpr float LargestDefaultRenderScale = 0.75f;
    // The FrameFold bits of a window start-up on the renderer: every fold on a software rasteriser, none
    // on a GPU.
    static std::uint32_t ChooseFrameFolds(std::string_view glRenderer);
    // The FrameFold bits in force (a start-up without a window takes them all); the change applies from the
    // next recorded frame.
    void SetFrameFolds(std::uint32_t folds) { frameFolds = folds; }
    std::uint32_t GetFrameFolds() const { return frameFolds; }
    // Tests: the render scale of the next headless start-up (1 unless set).
    void SetHeadlessRenderScale(float scale) { headlessRenderScale = scale; }
    // Makes the swap chain, the G-buffer and the screen targets follow the window's client size; nothing
    // before Initialize or while the client area is empty.
    void Resize();

    // Requests only: the change takes effect at ApplyWindowMode, at the end of the frame.
    bool ToggleFullscreen();
    void SetFullscreen(bool fullscreen);
    void ApplyWindowMode();
    // True when the last mode applied is windowed.
    bool IsWindowed() const;
    bool IsWindowModeChangePending() const { return windowModeChangePending; }

    // Steps the debug render mode, wrapping in both directions inside 0 to 10.
    void CycleDebugRenderMode(std::int32_t step);
    std::int32_t GetDebugRenderMode() const { return debugRenderMode; }

    // The text of the debug caption shown over the frame (the debug text widget's text).
    void SetDebugText(std::string_view text);
    const std::string& GetDebugText() const { return debugText; }

    // Reads the font file (at most FontFileLimits::MaxFileBytes) into the font and loads its atlas texture;
    // true when the atlas loaded. A font file that cannot be opened or read leaves the font unchanged and
    // gives false; the JSON library's parse and type errors pass to the caller. A font file that is there
    // but refused is named in the log.
    bool LoadFont(const std::filesystem::path& fontFile, const std::filesystem::path& atlasFile, Font& font);
    const std::shared_ptr<Font>& GetEngineFont() const { return engineFont; }
    const std::shared_ptr<TextWidget>& GetDebugTextWidget() const { return debugTextWidget; }

    // Level visuals. The texture setters load the texture of the asset path (an empty path changes
    // nothing; a texture that cannot be loaded leaves the slot empty); the fog reaches the shaders in the
    // "Volume Buffer". They may be called from the level-loading thread while the main thread renders: the
    // frame takes its copy of all five under the same lock at its start.
    void SetSkybox(const std::filesystem::path& path);
    void SetCubemap(const std::filesystem::path& path);
    void SetColorGradingLut(const std::filesystem::path& path);
    void SetFog(float density, float height);
    std::shared_ptr<Texture> GetSkybox() const;
    std::shared_ptr<Texture> GetCubemap() const;
    std::shared_ptr<Texture> GetColorGradingLut() const;
    float GetFogDensity() const;
    float GetFogHeight() const;

    // Renders the level's static shadow map from the list's first directional light (placed 10000 units
    // against its direction, seen orthographically over 65535 units) and fills the baked shadow record;
    // records and executes its own list at once. Without a directional light the map is only cleared; with
    // more than 8 lights the record is filled but nothing is drawn. The map's texels lie on a grid of
    // BakedShadowGridSize over that box, and the map holds only the part of the grid around the level's
    // shadow casters (BakedShadowRegion), so its size follows the level.
    void BakeShadows(const RenderList& renderList);
    static constexpr std::uint32_t BakedShadowGridSize = 8192;
    const BakedShadowRecord& GetBakedShadowRecord() const { return bakedShadow; }
    // The orthographic box the baked map sees (65535 units wide, 0.1 to 35000 deep) and the step from clip
    // space to shadow-map texture coordinates (v down).
    static CommonUtilities::Matrix4x4<float> BakedShadowProjection();
    static CommonUtilities::Matrix4x4<float> ShadowTextureSpace();
    const std::shared_ptr<Texture>& GetBakedShadowMap() const { return bakedShadowMap; }

    // A full-screen pass: four vertices as a strip into the target, with the state (its parts in the
    // override flags forced over every state set), the input groups bound for the stages while it draws.
    // Without inputs and with clearTarget the target is cleared first. Nothing without a target.
    void DrawFullscreenPass(GraphicsCommandList& commandList, std::string_view name,
                            const PipelineState& state, Texture* target, const FullscreenInput* inputs,
                            std::int32_t inputCount, std::uint32_t stages, std::uint32_t overrideFlags,
                            bool clearTarget);
    // Tests: every full-screen pass is appended to the log while one is set (null stops it).
    void SetFullscreenPassLog(std::vector<FullscreenPassCall>* log) { fullscreenPassLog = log; }

    // The texture of a DDS asset, loaded once per resolved path: every later request gets the same object.
    // Null when the file cannot be read or holds no texture the device can make; nothing is remembered then.
    std::shared_ptr<Texture> LoadTexture(std::string_view path);
    // Uploads the mesh's vertex buffer "<name>_VX" and index buffer "<name>_IX" when they are missing (at
    // its first draw). False when the mesh has no vertices or indices or a buffer cannot be made: the draw
    // is skipped.
    bool CreateMeshBuffers(Mesh& mesh);

    // Shaders, by lower-cased name. A compiled shader is loaded from the asset folder "Shaders" (a name
    // with or without extension, or a path inside that folder; "sub/Name" for subfolders); a source is
    // compiled from the folder "Shaders" beside the executable's folder. Both are true when the shader is
    // in the table afterwards; a forced compile replaces the entry. Paths leading outside the folder are
    // refused. File-system failures other than a missing file raise std::filesystem::filesystem_error.
    bool LoadCompiledShader(const std::filesystem::path& name);
    bool CompileShader(ShaderKind kind, const std::filesystem::path& name, bool force);
    // Every compiled shader of the "Shaders" folder (not its subfolders).
    void LoadAllShaders();
    // Throws std::out_of_range "invalid unordered_map<K, T> key" for a name not in the table.
    const Shader& GetShader(std::string_view name) const;
    bool HasShader(std::string_view name) const;
    // Adds the shader's textures bound below register 16 to a material's slot map by lower-cased name; a
    // name already in the map keeps its register.
    static void RegisterTextureSlots(const ShaderInfo& info, TextureSlotMap& slots);
    // Materials. LoadMaterial reads a material file (ReadMaterial its text): "Name", "ParticleSystem", the
    // pipeline "PSO", "Texture", "Settings" and "RenderFlags". A file without "PSO" succeeds and leaves the
    // material as it was. False when the file cannot be opened, is nested too deeply or its pipeline cannot
    // be set up; the JSON library's parse and type errors pass to the caller as its exceptions. `why`, when
    // given, receives the reason of a false result.
    bool LoadMaterial(std::string_view path, Material& material, std::string* why = nullptr);
    bool ReadMaterial(std::string_view text, Material& material, std::string* why = nullptr);
    // Sets the material up from the description: its shaders (loaded when missing), the pipeline state
    // with the layout its domain picks, its texture slots and the parameters of the shaders'
    // "MaterialBuffer" with their default values. False for an empty name, a shader that cannot be
    // loaded, a domain above 2, a pipeline that cannot be built, or a "MaterialBuffer" larger than the
    // material's 128-byte block; the material is unchanged then.
    bool CreateMaterialPipeline(const PipelineStateDesc& desc, Material& material);
    // With material tracking on, records the material under its pixel and vertex shader names (compiling
    // a shader that is not loaded yet); nothing otherwise.
    void RegisterMaterial(const std::shared_ptr<Material>& material);
    // The materials recorded under a shader name; null when none.
    const std::vector<std::shared_ptr<Material>>* GetMaterialsUsingShader(std::string_view name) const;

    // Particle systems. LoadParticleSystem reads a particle-system file into the component: its name
    // ("UnNamed" without one) and one particle or ribbon emitter per emitter record of type 1 or 2, each
    // with its material (a record with "Enabled": false gives a disabled emitter). True when the component
    // holds an emitter afterwards; a file that is not valid leaves the component untouched. The reader's
    // exceptions pass to the caller.
    bool LoadParticleSystem(const std::filesystem::path& path, EmitterOwner& component);
    // Why a particle-system file that was read gave no emitter, as the log names it.
    static constexpr const char* NoEmitterReason =
        "it builds no emitter (no \"Emitters\" list, an emitter's material that cannot be loaded, or no "
        "emitter of type 1 or 2)";
    // Reads the file (at most ParticleSystemFileLimits::MaxFileBytes) into a record, loading each emitter's
    // material through the callback (when set): a material that fails ends the reading with the record
    // not valid. A file that cannot be opened (or is too large) throws std::runtime_error "Could not open
    // particle system json: " (or "Particle system json too large: ") and the path; malformed JSON, a root
    // or emitter that is not an object and values of the wrong type throw the JSON library's exceptions.
    static ParticleSystemRecord ReadParticleSystemFile(std::string_view path,
                                                       const MaterialLoadCallback& callback);
    // The same for the file's text.
    static ParticleSystemRecord ReadParticleSystemText(std::string_view text,
                                                       const MaterialLoadCallback& callback);
    // Applies one "Settings" object, key by key in the format's order.
    static void ReadEmitterSettings(const nlohmann::json& json, EmitterSettings& settings);

    // A depth texture "ShadowMap" of the given side, with six faces when it is a cube. False without a
    // device or when the GPU refuses it.
    bool CreateShadowMap(Texture& texture, bool cube, float size);
    // A flat depth map of any width and height, as the fitted baked map needs.
    bool CreateShadowMap(Texture& texture, float width, float height);

    // Records the frame into the list: render queues, per-frame constants, shadow maps of the lights,
    // the G-buffer, scene depth, deferred lighting and emissive light, forward items, particles, the final
    // image in the back buffer, the wireframe view and the screen-space debug text. The camera transform
    // is the camera's world matrix; the field of view (degrees) reaches the shaders from the particle pass
    // on.
    void RenderFrame(GraphicsCommandList& commandList,
                     const CommonUtilities::Matrix4x4<float>& cameraTransform,
                     const CommonUtilities::Matrix4x4<float>& projection,
                     const CommonUtilities::Matrix4x4<float>& inverseProjection, const RenderList& renderList,
                     const CommonUtilities::Vector4<float>& playerPosition, float fieldOfView);
    // Rebuilds the frame lists: lights (directional first), playing particle systems, and the deferred,
    // forward and wireframe queues of the entries' submeshes, batched by key and sorted by depth.
    void BuildRenderQueues(const CommonUtilities::Matrix4x4<float>& cameraTransform,
                           const RenderList& renderList);
    // Records one queued draw (instanced in runs of at most 1024 instances).
    void DrawRenderItem(const RenderItem& item, GraphicsCommandList& commandList);
    // Composites a full-screen texture over the back buffer (premultiplied alpha); nothing without one.
    void RenderOverlay(GraphicsCommandList& commandList, const Texture* texture, std::string_view name);
    // The interface texture (premultiplied alpha) to show over the next recorded frame, or none. Under
    // FrameFold::InterfaceInLastPass the frame's last pass into the back buffer (the anti-aliasing, or the
    // scale-up) composites it, which saves a pass over the whole window, unless screen-space text is to go
    // between the two; `RenderOverlay` of that texture then draws nothing. Otherwise `RenderOverlay` draws
    // it. Holds for one frame.
    void SetFrameInterface(const Texture* texture) { frameInterface = texture; }
    // Draws the playing video over the back buffer; nothing without a video or while it is not playing.
    void RenderVideo(GraphicsCommandList& commandList, const VideoTexture* video);

    const std::vector<Light*>& GetFrameLights() const { return frameLights; }
    std::span<const RenderItem> GetDeferredQueue() const { return {deferredQueue.data(), deferredCount}; }
    std::span<const RenderItem> GetForwardQueue() const { return {forwardQueue.data(), forwardCount}; }
    std::span<const RenderItem> GetWireframeQueue() const { return {wireframeQueue.data(), wireframeCount}; }
    const std::vector<EmitterOwner*>& GetFrameParticleSystems() const { return frameParticleSystems; }
    const std::array<CommonUtilities::Vector4<float>, PlayerTrailLength>& GetPlayerTrail() const
    {
        return playerTrail;
    }
    const PostProcessRecord& GetPostProcessRecord() const { return postProcess; }
    const PipelineState& GetPipelineState(BuiltInPipeline pipeline) const;
    const PipelineState& GetPipelineState(PipelineVariant variant) const;
    Texture* GetScreenTarget(ScreenTarget target) const;
    Texture* GetBrdfLookup() const { return brdfLookup.get(); }
    const Texture* GetBlueNoiseTexture() const { return blueNoiseTexture.get(); }
    Texture* GetPickingTexture() const { return pickingTexture.get(); }
    GBuffer* GetGBuffer() const { return gbuffer.get(); }
    const std::vector<Sampler>& GetSamplers() const { return samplers; }
    const GpuBuffer& GetInstanceBuffer() const { return instanceBuffer; }
    const std::shared_ptr<Material>& GetDefaultDeferredMaterial() const { return defaultDeferredMaterial; }
    const std::shared_ptr<Material>& GetDefaultForwardMaterial() const { return defaultForwardMaterial; }
    const std::shared_ptr<Material>& GetFontMaterial() const { return fontMaterial; }
    std::vector<RenderTextureRequest>& GetRenderTextureRequests() { return renderTextureRequests; }

    // Written by the player's state while a charge runs; the frame hands it to the shaders.
    bool chargeEffect = false;

    // The messages of the latest failed run-time compile that gave any.
    const std::vector<ShaderDiagnostic>& GetShaderDiagnostics() const { return shaderDiagnostics; }
    void SetShaderDiagnostics(std::vector<ShaderDiagnostic> diagnostics);

    // Releases everything GPU-side while the window system that owns the GL context is still up (before
    // SDL shuts down). Every other operation then does nothing until the next Initialize.
    void Shutdown();

    bool IsInitialized() const { return device != nullptr; }
    RHIDevice* GetDevice() const { return device.get(); }
    Texture& GetBackBuffer() const { return *backBuffer; }
    Texture& GetDepthBuffer() const { return *depthBuffer; }
    bool IsMaterialTracking() const { return materialTracking; }

private:
    // The baked map's view: the sun placed 10000 units against its direction.
    static CommonUtilities::Matrix4x4<float> BakedShadowView(const Light& sun);
    // Fits the baked map to the queued shadow casters seen from the sun (a new texture when the size
    // changes): `view` gets the sun's view and `regionTransform` the step from the grid's clip space to
    // the map's. False when the map of the new size cannot be made.
    bool FitBakedShadowMap(const Light& sun, CommonUtilities::Matrix4x4<float>& view,
                           CommonUtilities::Matrix4x4<float>& regionTransform);

    GraphicsEngine();
    ~GraphicsEngine();

    // Lets go of the device and everything made with it (targets, cached textures).
    void ReleaseDevice();
    // Start-up after the device exists (steps 4 to 22).
    bool StartRenderer();
    bool CreateBuiltInPipelines();
    bool CreateScreenTargets();
    void LoadDefaultTextures();
    void CreateBuiltInMaterials();
    bool CreateSamplers();
    void RenderBrdfLookup();
    void BuildAmbientOcclusionKernel();

    // The frame's steps.
    void AdvancePlayerTrail(const CommonUtilities::Vector4<float>& playerPosition, float frameSeconds);
    void UploadFogVolumes(GraphicsCommandList& commandList);
    void RenderTextureQueue(GraphicsCommandList& commandList);
    void ClearFrameTargets(GraphicsCommandList& commandList);
    void RenderDynamicShadows(GraphicsCommandList& commandList,
                              const CommonUtilities::Matrix4x4<float>& cameraTransform);
    void RenderGBuffer(GraphicsCommandList& commandList);
    void RenderDeferredLighting(GraphicsCommandList& commandList);
    // The light's pass: the variant without shadow lookups for a light that casts no dynamic shadow.
    const PipelineState& LightPassPipeline(const Light& light) const;
    // One pass per frame light into "HDRTex" (the sun's folded with the sky's when it is given).
    void DrawLightPasses(GraphicsCommandList& list, Texture& hdr, const PipelineState* sunAndAmbient);
    void RenderParticles(GraphicsCommandList& commandList);
    void RenderWireframe(GraphicsCommandList& commandList);
    void FillFrameLightBuffer();
    void BindTexture(GraphicsCommandList& commandList, const Texture* texture, std::uint32_t reg,
                     std::uint32_t stageFlags);
    // Appends the next item of a queue, reusing the storage of earlier frames.
    RenderItem& AppendItem(std::vector<RenderItem>& queue, std::size_t& count);
    float MaterialAlpha(const Material& material) const;
    // The pipeline an item of the material draws with: the plain variant where the material has one, the
    // item is neither dissolving nor seen through and the material does not dither.
    static const PipelineState& ItemPipeline(const Material& material, bool effectActive, bool seenThrough);

    // The post-processing chains (ambient occlusion, bloom, the final composite) and the debug text.
    void RenderAmbientOcclusion(GraphicsCommandList& commandList);
    void RenderBloom(GraphicsCommandList& commandList);
    void RenderFinalComposite(GraphicsCommandList& commandList);
    // The fog into "HalfResVolumetricTex" by a pixel pass (folded), or by the compute dispatch and the
    // up-sampling pass into "UpsampledVolumetricTex": the texture the tone mapping reads.
    const Texture* DrawFog(GraphicsCommandList& commandList);
    const Texture* DispatchFog(GraphicsCommandList& commandList);
    // The bloom the tone mapping adds: the folded chain's blur in "halfTex" in a normal frame, else none
    // (the separate chain has added it to the lit scene itself).
    const Texture* ToneMappingBloom() const;
    // The tone mapping with the speed lines only while the charge effect runs.
    const PipelineState& ToneMappingPipeline() const;
    void RenderScreenText(GraphicsCommandList& commandList);
    // Builds the screen-space text's mesh when its text changed; true when there is text to draw.
    bool PrepareScreenText();
    // Every forward, then deferred, item that casts shadows, into the bound shadow map.
    // The casters of the shadow map being drawn, under the override in force (made from `cutOut`), with
    // `depthOnly` in its place for the casters nothing is cut out of.
    void DrawShadowCasters(GraphicsCommandList& commandList, const PipelineState& cutOut,
                           const PipelineState& depthOnly);
    void DrawOneInputPass(GraphicsCommandList& commandList, std::string_view name, BuiltInPipeline pipeline,
                          const Texture* input, std::uint32_t inputRegister, ScreenTarget target,
                          std::uint32_t stages, std::uint32_t overrideFlags);
    void DrawOneInputPass(GraphicsCommandList& commandList, std::string_view name, const PipelineState& state,
                          const Texture* input, std::uint32_t inputRegister, ScreenTarget target,
                          std::uint32_t stages, std::uint32_t overrideFlags);
    // The pipeline of the sun's pass that also draws the surfaces' own and ambient light, or null when the
    // frame draws them in a pass of their own (a debug view, no deferred item, or a first light that is not
    // a sun).
    const PipelineState* SunAndAmbientPipeline() const;
    void UploadBloomRecord(GraphicsCommandList& commandList, const BloomRecord& record);
    void CreateEngineFont();
    // Copies the level visuals for the frame being recorded.
    void TakeLevelVisuals();
    // Loads the level texture of the path into the slot under the level-visuals lock (an empty path
    // changes nothing).
    void SetLevelTexture(const std::filesystem::path& path, std::shared_ptr<Texture>& slot);
    void RenderParticleSystem(GraphicsCommandList& commandList, EmitterOwner& system);
    // The shader of that name, loaded from the compiled-shader folder when it is not in the table yet.
    const Shader* FindOrLoadShader(std::string_view name);
    // The plain variant of a material pixel shader (Material::plainPipelineState); null when it has none.
    const Shader* PlainVariantOf(const Shader& pixelShader);

    SDL_Window* window = nullptr;
    std::unique_ptr<RHIDevice> device;
    bool windowModeChangePending = false;
    bool fullscreenRequested = false;
    std::unique_ptr<Texture> backBuffer;
    std::unique_ptr<Texture> depthBuffer;
    std::unordered_map<std::string, Shader, Fnv1aHash, std::equal_to<>> shaders;
    TextureCache textureCache;
    bool materialTracking = false;
    std::int32_t debugRenderMode = 0;
    std::string debugText;
    std::vector<ShaderDiagnostic> shaderDiagnostics;
    std::unordered_map<std::string, std::vector<std::shared_ptr<Material>>, Fnv1aHash, std::equal_to<>>
        materialsByShader;

    // The level visuals, written by the setters from any thread under the lock; the frame reads its copy.
    mutable std::mutex levelVisualsMutex;
    std::shared_ptr<Texture> environmentCubeMap;
    std::shared_ptr<Texture> skybox;
    std::unique_ptr<Texture> brdfLookup;
    std::shared_ptr<Texture> bakedShadowMap;
    BakedShadowRecord bakedShadow;
    std::array<std::unique_ptr<PipelineState>, static_cast<std::size_t>(BuiltInPipeline::Count)>
        pipelineStates;
    std::array<std::unique_ptr<PipelineState>, static_cast<std::size_t>(PipelineVariant::Count)>
        variantPipelineStates;
    std::array<std::unique_ptr<Texture>, static_cast<std::size_t>(ScreenTarget::Count)> screenTargets;
    std::shared_ptr<Texture> pickingTexture;
    std::shared_ptr<Texture> colourGradingTable;
    std::shared_ptr<Texture> speedLinesTexture;
    std::shared_ptr<Texture> erosionTexture;
    std::shared_ptr<Texture> fogNoiseTexture;
    std::shared_ptr<Texture> blueNoiseTexture;
    std::array<std::shared_ptr<Texture>, 4> defaultTextures;  // albedo, normal, material, FX
    PostProcessRecord postProcess;
    bool volumetricFogEnabled = true;
    bool antiAliasingEnabled = true;
    float fogDensity = 0.075f;
    float fogHeight = 10000.0f;
    struct LevelVisuals
    {
        std::shared_ptr<Texture> skybox;
        std::shared_ptr<Texture> cubemap;
        std::shared_ptr<Texture> colourGradingTable;
        float fogDensity = 0.0f;
        float fogHeight = 0.0f;
    };
    LevelVisuals frameVisuals;
    std::shared_ptr<Font> engineFont;
    std::shared_ptr<TextWidget> debugTextWidget;
    std::vector<FullscreenPassCall>* fullscreenPassLog = nullptr;
    std::array<CommonUtilities::Vector4<float>, PlayerTrailLength> playerTrail{};
    float trailTimer = 0.0f;
    std::shared_ptr<Material> defaultForwardMaterial;
    std::shared_ptr<Material> defaultDeferredMaterial;
    std::shared_ptr<Material> fontMaterial;
    std::unique_ptr<GBuffer> gbuffer;
    // Constant buffers by slot; the array indexes the same records by slot number for the frame.
    struct SlotHash
    {
        std::size_t operator()(std::uint8_t slot) const noexcept
        {
            const char byte = static_cast<char>(slot);
            return static_cast<std::size_t>(Fnv1a(std::string_view(&byte, 1)));
        }
    };
    std::unordered_map<std::uint8_t, GpuBuffer, SlotHash> constantBuffers;
    std::array<GpuBuffer*, ConstantBufferSlot::Count> constantBufferBySlot{};
    std::vector<Sampler> samplers;
    std::array<const Sampler*, 5> samplerBindings{};
    TimerRecord timerValues;
    GpuBuffer instanceBuffer;

    // Frame lists, rebuilt by BuildRenderQueues. The queues keep their items (and the items' instance
    // storage) from frame to frame; the counts say how many are in use.
    std::vector<Light*> frameLights;
    std::vector<EmitterOwner*> frameParticleSystems;
    std::vector<RenderItem> deferredQueue;
    std::vector<RenderItem> forwardQueue;
    std::vector<RenderItem> wireframeQueue;
    std::size_t deferredCount = 0;
    std::size_t forwardCount = 0;
    std::size_t wireframeCount = 0;
    RenderBatchIndex deferredBatches;
    RenderBatchIndex forwardBatches;
    std::vector<RenderTextureRequest> renderTextureRequests;

    std::int32_t fogVolumeCount = 0;               // the volumes of this frame's "Volume Buffer"
    const Texture* frameInterface = nullptr;       // see SetFrameInterface
    const Texture* compositedInterface = nullptr;  // what this frame's scale-up composited
    float renderScale = 1.0f;
    float headlessRenderScale = 1.0f;
    std::uint32_t frameFolds = 0;
    bool Folds(std::uint32_t fold) const { return (frameFolds & fold) != 0; }
    bool renderScaleFollowsWindow = false;
    // The depth buffer of a scaled frame (made at every scale, since the scale can follow the window); at
    // scale 1 the swap chain's depth buffer serves.
    std::unique_ptr<Texture> scaledDepthBuffer;
    // A frame drawn below the client size is anti-aliased at its own size into this target, which the
    // scale-up then reads; none is made at scale 1, where the anti-aliasing writes the back buffer.
    std::unique_ptr<Texture> antiAliasedFrame;
    Texture* FrameDepthBuffer() const
    {
        return scaledDepthBuffer != nullptr ? scaledDepthBuffer.get() : depthBuffer.get();
    }

    // Per-frame records, kept to avoid rebuilding them.
    FrameBufferRecord frameRecord;
    LightBufferRecord lightRecord;
    ObjectBufferRecord objectRecord;
    ColorRecord colorRecord;
    // The client size at which the targets no frame pass draws were last cleared.
    ClientSize idleTargetsClearedAt;
    const Texture* directionalShadowMap = nullptr;
    std::vector<const Texture*> spotShadowMaps;
    std::vector<const Texture*> pointShadowMaps;
    std::array<const Texture*, 16> materialTextures{};
};
