// The renderer's start-up after the device exists: constant buffers, shaders, the built-in pipeline
// states, render targets, textures, materials, samplers, the BRDF table, the ambient-occlusion kernel
// and the instance buffer.
#include <cmath>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/assets/AssetRoots.h"
#include "engine/render/CompiledPipelineDesc.h"
#include "engine/render/Font.h"
#include "engine/render/GBuffer.h"
#include "engine/render/GraphicsCommandList.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/InputElement.h"
#include "engine/render/LerpClamped.h"
#include "engine/render/Material.h"
#include "engine/render/PipelineState.h"
#include "engine/render/PipelineStateDesc.h"
#include "engine/render/RHIDevice.h"
#include "engine/render/TextWidget.h"
#include "engine/render/Texture.h"

namespace
{

// DXGI formats, bind flags, usages and CPU access of the renderer's own targets.
constexpr std::uint32_t FormatRgba16Float = 10;
constexpr std::uint32_t FormatRgba8Unorm = 28;
constexpr std::uint32_t FormatRg16Float = 34;
constexpr std::uint32_t FormatDepth32Float = 40;
// This bit stands apart from the two masks below. In this file only the "FrameDepth" target asks
// for it, and that target is made without a shader-resource bit.
constexpr std::uint32_t BindDepthStencil = 0x40;
constexpr std::uint32_t BindTarget = 0x28;           // render target and shader resource
// The value is BindTarget with one more bit: 0x28 | 0x80 = 0xA8. Targets that a compute shader
// writes need it in addition to the other two uses.
constexpr std::uint32_t BindTargetUnordered = 0xA8;  // and unordered access
constexpr std::uint32_t CpuAccessRead = 0x20000;
// Direct3D lets the CPU read a staging texture but does not let the pipeline bind one, so this
// usage goes with CpuAccessRead and bind flags of 0, as the picking texture has them.
constexpr std::uint32_t UsageStaging = 3;

// One constant buffer to make at start-up. StartRenderer walks the table and hands the three
// values of each row to CreateConstantBuffer unchanged.
struct ConstantBufferRow
{
    std::uint8_t slot;
    std::string_view name;
    // Size in bytes. Direct3D wants constant buffers in multiples of 16 bytes, and the sizes in
    // the table keep to that: 656 is 41 × 16 and 1040 is 65 × 16. A size changed here has to match
    // the structure the shaders declare.
    std::uint32_t size;
};

// In creation order.
constexpr ConstantBufferRow ConstantBufferTable[] = {
    {ConstantBufferSlot::Volume, "Volume Buffer", 656},
    {ConstantBufferSlot::Frame, "Frame Buffer", 512},
    {ConstantBufferSlot::Object, "Object Buffer", 144},
    {ConstantBufferSlot::Animation, "Animation Buffer", 8192},
    {ConstantBufferSlot::Material, "Material Buffer", 128},
    {ConstantBufferSlot::Light, "Light Buffer", 1040},
    {ConstantBufferSlot::Debug, "Debug Buffer", 16},
    {ConstantBufferSlot::VideoInfo, "Video Info Buffer", 16},
    {ConstantBufferSlot::Timer, "Timer Buffer", 16},
    {ConstantBufferSlot::Bloom, "Bloom Buffer", 16},
    {ConstantBufferSlot::PostProcess, "PostProcess Buffer", 528},
    {ConstantBufferSlot::Color, "Color Buffer", 32},
    {ConstantBufferSlot::HealthAndMana, "HealthAndManaBuffer", 16},
    {ConstantBufferSlot::BakedShadow, "Baked Shadow Buffer", 112},
    {ConstantBufferSlot::Fxaa, "FXAA Buffer", 16},
};

// Looked up (and so required) at start-up, in this order.
constexpr std::string_view RequiredShaders[] = {
    "InternalFullTexture_VS",
    "Video_PS",
    "InternalBRDFLUT_PS",
    "Deferred_DirLight_PS",
    "Deferred_PointLight_PS",
    "Deferred_SpotLight_PS",
    "VertexShader_VS",
    "Deferred_PS",
    "Forward_GS",
    "Shadow_PS",
    "PlayerObjectID_PS",
    "Outline_PS",
    "FontMaterial_VS",
    "FontMaterial_PS",
    "CombineResources_Add_PS",
    "CombineResources_Opaque_PS",
    "ToneMapping_PS",
    "VolumetricFog_CS",
    "VolumetricFog_PS",
    "Emissive_PS",
    "Luminance_PS",
    "Resample_PS",
    "GaussianBlur_PS",
    "Combine_PS",
    "SSAO_PS",
    "SceneDepth_PS",
    "Wireframe_PS",
    "Wireframe_VS",
    "ObjectID_PS",
    "SubObjectID_PS",
    "FXAA_PS",
};

// One built-in pipeline as plain data: shaders by name, fixed-function modes as enumerators.
// CreateBuiltInPipelines turns a row into a CompiledPipelineDesc, and the variants read the same
// rows again as their starting point.
struct PipelineRow
{
    // Also the row's index in the table, which the assertions below check.
    BuiltInPipeline pipeline;
    std::string_view name;
    std::string_view vertexShader;
    std::string_view pixelShader;
    std::string_view geometryShader;  // empty: none
    std::string_view computeShader;   // empty: none
    std::uint32_t topology;
    RasterizerMode rasterizer;
    BlendMode blend;
    DepthStencilMode depth;
    // True copies MeshInputLayout into the description. False leaves the input elements empty, so
    // no per-vertex data is described for the vertex shader.
    bool meshLayout;
};

constexpr std::uint32_t TriangleList = 4;
// Rows with InternalFullTexture_VS use the strip: four vertices give two triangles, enough for one
// rectangle, which is why RenderBrdfLookup draws 4.
constexpr std::uint32_t TriangleStrip = 5;

// In creation order. "SubObjectID_PSO" is made from the row above it with its pixel shader replaced.
constexpr PipelineRow PipelineTable[] = {
    {BuiltInPipeline::ObjectId, "ObjectID_PSO", "VertexShader_VS", "ObjectID_PS", "", "", TriangleList,
     RasterizerMode::Back, BlendMode::Opaque, DepthStencilMode::Less, false},
    {BuiltInPipeline::SubObjectId, "SubObjectID_PSO", "VertexShader_VS", "SubObjectID_PS", "", "",
     TriangleList, RasterizerMode::Back, BlendMode::Opaque, DepthStencilMode::Less, false},
    {BuiltInPipeline::Fxaa, "fxaa_PSO", "InternalFullTexture_VS", "FXAA_PS", "", "", TriangleStrip,
     RasterizerMode::Back, BlendMode::Opaque, DepthStencilMode::Less, false},
    {BuiltInPipeline::DeferredDirLight, "DeferredDirLight", "InternalFullTexture_VS", "Deferred_DirLight_PS",
     "", "", TriangleStrip, RasterizerMode::Back, BlendMode::Additive, DepthStencilMode::Less, false},
    {BuiltInPipeline::BrdfLut, "BRDF_LUT_PSO", "InternalFullTexture_VS", "InternalBRDFLUT_PS", "", "",
     TriangleStrip, RasterizerMode::Back, BlendMode::Opaque, DepthStencilMode::Less, false},
    {BuiltInPipeline::DeferredPointLight, "DeferredPointLight", "InternalFullTexture_VS",
     "Deferred_PointLight_PS", "", "", TriangleStrip, RasterizerMode::Back, BlendMode::Additive,
     DepthStencilMode::Less, false},
    {BuiltInPipeline::DeferredSpotLight, "DeferredSpotLight", "InternalFullTexture_VS",
     "Deferred_SpotLight_PS", "", "", TriangleStrip, RasterizerMode::Back, BlendMode::Additive,
     DepthStencilMode::Less, false},
    {BuiltInPipeline::Default, "Default_PSO", "VertexShader_VS", "Deferred_PS", "", "", TriangleList,
     RasterizerMode::Back, BlendMode::Opaque, DepthStencilMode::Less, true},
    {BuiltInPipeline::Silhouette, "Silhouette_PSO", "VertexShader_VS", "PlayerObjectID_PS", "", "",
     TriangleList, RasterizerMode::Back, BlendMode::Opaque, DepthStencilMode::Off, true},
    {BuiltInPipeline::Outline, "Outline_PSO", "InternalFullTexture_VS", "Outline_PS", "", "", TriangleStrip,
     RasterizerMode::Back, BlendMode::Premultiplied, DepthStencilMode::Off, false},
    {BuiltInPipeline::Video, "Video_PSO", "InternalFullTexture_VS", "Video_PS", "", "", TriangleStrip,
     RasterizerMode::Back, BlendMode::Opaque, DepthStencilMode::Less, true},
    {BuiltInPipeline::CombineAdd, "Combine_Add_PSO", "InternalFullTexture_VS", "CombineResources_Add_PS", "",
     "", TriangleStrip, RasterizerMode::Back, BlendMode::Additive, DepthStencilMode::Less, false},
    {BuiltInPipeline::CombineOpaque, "Combine_Opaque_PSO", "InternalFullTexture_VS",
     "CombineResources_Opaque_PS", "", "", TriangleStrip, RasterizerMode::Back, BlendMode::Premultiplied,
     DepthStencilMode::Less, false},
    {BuiltInPipeline::DynamicShadow, "Shadow_PSO", "VertexShader_VS", "Shadow_PS", "Forward_GS", "",
     TriangleList, RasterizerMode::FrontSlopeBias, BlendMode::Opaque, DepthStencilMode::Less, true},
    {BuiltInPipeline::BakedShadow, "Shadow_PSO", "VertexShader_VS", "Shadow_PS", "Forward_GS", "",
     TriangleList, RasterizerMode::DepthBias, BlendMode::Opaque, DepthStencilMode::Less, true},
    {BuiltInPipeline::Wireframe, "Wireframe_PSO", "Wireframe_VS", "Wireframe_PS", "", "", TriangleList,
     RasterizerMode::Wireframe, BlendMode::Opaque, DepthStencilMode::OffLessEqual, true},
    {BuiltInPipeline::ToneMapping, "ToneMappingPSO", "InternalFullTexture_VS", "ToneMapping_PS", "", "",
     TriangleStrip, RasterizerMode::NoCulling, BlendMode::Opaque, DepthStencilMode::Less, false},
    {BuiltInPipeline::VolumetricFog, "VolumetricFogPSO", "InternalFullTexture_VS", "VolumetricFog_PS", "",
     "VolumetricFog_CS", TriangleStrip, RasterizerMode::NoCulling, BlendMode::Opaque, DepthStencilMode::Less,
     false},
    {BuiltInPipeline::Emissive, "EmissivePSO", "InternalFullTexture_VS", "Emissive_PS", "", "", TriangleStrip,
     RasterizerMode::NoCulling, BlendMode::Additive, DepthStencilMode::Less, false},
    {BuiltInPipeline::Luminance, "LuminancePSO", "InternalFullTexture_VS", "Luminance_PS", "", "",
     TriangleStrip, RasterizerMode::NoCulling, BlendMode::Opaque, DepthStencilMode::Less, false},
    {BuiltInPipeline::Resampler, "ResamplerPSO", "InternalFullTexture_VS", "Resample_PS", "", "",
     TriangleStrip, RasterizerMode::NoCulling, BlendMode::Opaque, DepthStencilMode::Less, false},
    {BuiltInPipeline::GaussianBlur, "GaussianBlurPSO", "InternalFullTexture_VS", "GaussianBlur_PS", "", "",
     TriangleStrip, RasterizerMode::NoCulling, BlendMode::Opaque, DepthStencilMode::Less, false},
    {BuiltInPipeline::Combine, "CombinePSO", "InternalFullTexture_VS", "Combine_PS", "", "", TriangleStrip,
     RasterizerMode::NoCulling, BlendMode::Additive, DepthStencilMode::Less, false},
    {BuiltInPipeline::Ssao, "ssaoPSO", "InternalFullTexture_VS", "SSAO_PS", "", "", TriangleStrip,
     RasterizerMode::NoCulling, BlendMode::Opaque, DepthStencilMode::Less, false},
    {BuiltInPipeline::Depth, "DepthPSO", "InternalFullTexture_VS", "SceneDepth_PS", "", "", TriangleStrip,
     RasterizerMode::Back, BlendMode::Opaque, DepthStencilMode::Less, false},
};
// The table, the enumeration and the slots of pipelineStates must agree in number, so a new
// enumerator without a row stops the build here.
static_assert(std::size(PipelineTable) == static_cast<std::size_t>(BuiltInPipeline::Count));
// CreateBuiltInPipelines finds a variant's base by using the enumerator as an index into the
// table. A row out of place would silently give the variant another pipeline's states, so the
// order is checked at compile time.
static_assert(
    []
    {
        for (std::size_t i = 0; i < std::size(PipelineTable); ++i)
        {
            // Two neighbouring rows swapped, say those with values 2 and 3, fail at i = 2, where
            // the row's enumerator is 3.
            if (static_cast<std::size_t>(PipelineTable[i].pipeline) != i)
            {
                return false;
            }
        }
        return true;
    }(),
    "the table's rows are in the enumeration's order");

// A pipeline described by its differences from a built-in one. Topology, rasterizer, depth mode,
// input layout, geometry and compute shaders come from the base row, and the fields here replace
// or add to the rest.
struct VariantRow
{
    PipelineVariant variant;
    // If the variant has no state of its own, GetPipelineState falls back to the state of this
    // base.
    BuiltInPipeline base;  // the row whose states (and name, unless it has its own) it shares
    // Empty means no pixel stage at all, not the base row's shader. The two depth-only shadow
    // variants rely on this, while an empty name or vertexShader does fall back to the base.
    std::string_view pixelShader;
    std::string_view name;
    // Optional rather than a plain mode, because any BlendMode, Opaque included, is a real choice
    // and could not also mean "not given".
    std::optional<BlendMode> blend = std::nullopt;  // the base row's unless given
    std::string_view vertexShader = {};             // the base row's unless given
    // This and scissor are not part of a base row, so they are not inherited: a variant that
    // leaves them out gets no far-plane test and no scissor.
    FarPlaneTest farPlaneTest = FarPlaneTest::None;
    bool scissor = false;
};

// The vertex stage of passes drawn at the far plane and tested against the frame's depth.
constexpr std::string_view FarPlaneVertexShader = "InternalFarPlane_VS";
// The same for point and spot lights, at the far end of the light's range instead where that is nearer.
constexpr std::string_view LightVolumeVertexShader = "DeferredLightVolume_VS";

// GetPipelineState indexes this table by the variant's value to find its base, so a row has to
// stand at the position of its enumerator. Insert new rows where the enumeration has them, not
// simply at the end.
constexpr VariantRow VariantTable[] = {
    {PipelineVariant::DirLightNoShadow, BuiltInPipeline::DeferredDirLight, "Deferred_DirLightNoShadow_PS",
     ""},
    // A point or spot light lights only geometry within its range: its pass skips the sky and whatever
    // lies beyond its range by the depth test, and everything beside its range by the scissor rectangle
    // the frame sets for it.
    {PipelineVariant::PointLightNoShadow, BuiltInPipeline::DeferredPointLight,
     "Deferred_PointLightNoShadow_PS", "", std::nullopt, LightVolumeVertexShader, FarPlaneTest::Geometry,
     true},
    {PipelineVariant::SpotLightNoShadow, BuiltInPipeline::DeferredSpotLight, "Deferred_SpotLightNoShadow_PS",
     "", std::nullopt, LightVolumeVertexShader, FarPlaneTest::Geometry, true},
    {PipelineVariant::PointLightShadowed, BuiltInPipeline::DeferredPointLight, "Deferred_PointLight_PS", "",
     std::nullopt, LightVolumeVertexShader, FarPlaneTest::Geometry, true},
    {PipelineVariant::SpotLightShadowed, BuiltInPipeline::DeferredSpotLight, "Deferred_SpotLight_PS", "",
     std::nullopt, LightVolumeVertexShader, FarPlaneTest::Geometry, true},
    {PipelineVariant::Sky, BuiltInPipeline::DeferredDirLight, "Deferred_Sky_PS", "DeferredSky",
     BlendMode::Opaque, FarPlaneVertexShader, FarPlaneTest::Background},
    {PipelineVariant::ToneMappingNoCharge, BuiltInPipeline::ToneMapping, "ToneMappingNoCharge_PS", ""},
    {PipelineVariant::ToneMappingPlain, BuiltInPipeline::ToneMapping, "ToneMappingPlain_PS", ""},
    // The scaled frame's way into the back buffer, after the anti-aliasing at the frame's size.
    {PipelineVariant::Upscale, BuiltInPipeline::Fxaa, "Upscale_PS", "Upscale_PSO"},
    // The first light of a normal frame writes every pixel the sky pass left, so together they replace
    // what "HDRTex" held.
    {PipelineVariant::SunAndAmbient, BuiltInPipeline::DeferredDirLight, "Deferred_SunAmbient_PS",
     "DeferredSunAndAmbient", BlendMode::Opaque, FarPlaneVertexShader, FarPlaneTest::Geometry},
    {PipelineVariant::SunAndAmbientNoShadow, BuiltInPipeline::DeferredDirLight,
     "Deferred_SunAmbientNoShadow_PS", "DeferredSunAndAmbient", BlendMode::Opaque, FarPlaneVertexShader,
     FarPlaneTest::Geometry},
    {PipelineVariant::BrightDownsample, BuiltInPipeline::Luminance, "LuminanceDownsample_PS",
     "LuminanceDownsamplePSO"},
    {PipelineVariant::DepthOnlyShadow, BuiltInPipeline::DynamicShadow, "", ""},
    {PipelineVariant::DepthOnlyBakedShadow, BuiltInPipeline::BakedShadow, "", ""},
    {PipelineVariant::VolumetricFogNoVolumes, BuiltInPipeline::VolumetricFog, "VolumetricFogNoVolumes_PS",
     ""},
    {PipelineVariant::UpscaleInterface, BuiltInPipeline::Fxaa, "UpscaleInterface_PS",
     "Upscale_Interface_PSO"},
    {PipelineVariant::FxaaInterface, BuiltInPipeline::Fxaa, "FxaaInterface_PS", "fxaa_Interface_PSO"},
};
// Guards the same lookup against a variant without a row, which would read past the end of the
// table.
static_assert(std::size(VariantTable) == static_cast<std::size_t>(PipelineVariant::Count));

// One target whose size follows the frame. The texture objects live in screenTargets under the
// same index as the row, and the device fills them from these values.
struct ScreenTargetRow
{
    ScreenTarget target;
    std::string_view name;
    // Relative to the rendered frame, not the window: it is multiplied by renderScale before it
    // reaches the device. With a renderScale of 0.5, "halfTex" is made at 0.5 × 0.5 = 0.25 and
    // "HDRTex" at 0.5.
    float scale;
    std::uint32_t format;
    std::uint32_t bindFlags;
};

// "ObjectIDTexture" and "SubObjectIDTexture" are made earlier than the others, with the picking texture;
// "FlipFlopBackBuffer" after the baked shadow map.
constexpr ScreenTargetRow ScreenTargetTable[] = {
    {ScreenTarget::ObjectId, "ObjectIDTexture", 1.0f, FormatRgba8Unorm, BindTarget},
    {ScreenTarget::SubObjectId, "SubObjectIDTexture", 1.0f, FormatRgba8Unorm, BindTarget},
    {ScreenTarget::Hdr, "HDRTex", 1.0f, FormatRgba16Float, BindTargetUnordered},
    {ScreenTarget::Uav, "UAVTex", 1.0f, FormatRgba16Float, BindTargetUnordered},
    {ScreenTarget::HdrDebug, "HDRDebugTex", 1.0f, FormatRgba16Float, BindTarget},
    // Not smaller: the tone mapping scales the fog up without looking at depth, so a coarser fog would
    // leave a haze of the sky's fog around thin things in front of it.
    {ScreenTarget::HalfResVolumetric, "HalfResVolumetricTex", 0.5f, FormatRgba16Float, BindTargetUnordered},
    {ScreenTarget::UpsampledVolumetric, "UpsampledVolumetricTex", 1.0f, FormatRgba16Float,
     BindTargetUnordered},
    {ScreenTarget::Luminance, "LuminanceTex", 1.0f, FormatRgba16Float, BindTarget},
    {ScreenTarget::Half, "halfTex", 0.5f, FormatRgba16Float, BindTarget},
    {ScreenTarget::QuarterA, "QuarterATex", 0.25f, FormatRgba16Float, BindTarget},
    {ScreenTarget::QuarterB, "QuarterBTex", 0.25f, FormatRgba16Float, BindTarget},
    {ScreenTarget::PlayerSilhouette, "PlayerSilhouette", 1.0f, FormatRgba8Unorm, BindTarget},
    {ScreenTarget::SceneDepth, "SceneDepth", 1.0f, FormatRg16Float, BindTarget},
    {ScreenTarget::FlipFlopBackBuffer, "FlipFlopBackBuffer", 1.0f, FormatRgba8Unorm, BindTarget},
};
// StartRenderer uses enumerators as indices into this table for the targets it makes itself, and
// creates one texture object for each row. Rows must therefore follow the enumeration's order as
// well as its count.
static_assert(std::size(ScreenTargetTable) == static_cast<std::size_t>(ScreenTarget::Count));

// Paired by position with DefaultTextureNames below: the texture loaded from entry i is bound to a
// material under name i. Change the two lists together, along with the size of defaultTextures,
// which bounds both loops.
constexpr std::string_view DefaultTexturePaths[] = {
    "Textures/T_Default_C.dds",
    "Textures/T_Default_N.dds",
    "Textures/T_Default_M.dds",
    "Textures/T_Default_FX.dds",
};
constexpr std::string_view DefaultTextureNames[] = {"albedotexture", "normaltexture", "materialtexture",
                                                    "FXTexture"};

}  // namespace

// Builds the renderer's resources in dependency order: shaders before pipelines, pipelines before
// the BRDF draw, default textures before the materials that bind them. It returns false when a
// step whose result is checked fails, and throws std::out_of_range when a needed shader is absent.
// Either way the members made so far stay set.
bool GraphicsEngine::StartRenderer()
{
    idleTargetsClearedAt = ClientSize();
    for (const ConstantBufferRow& row : ConstantBufferTable)
    {
        CreateConstantBuffer(row.slot, row.name, row.size);
    }
    // A file that fails to load is not reported back from here, since LoadAllShaders ignores the
    // result of each attempt. The loop that follows decides which absences are fatal.
    LoadAllShaders();
    // HasShader lowers the case before looking, just as loading does for its keys, so "FXAA_PS" is
    // found as "fxaa_ps" however the file name is capitalised.
    for (std::string_view name : RequiredShaders)
    {
        // A built-in shader the frame cannot do without ends start-up, naming the file it comes from.
        if (!HasShader(name))
        {
            throw std::out_of_range("built-in shader \"Shaders/" + std::string(name) +
                                    ".cso\" is missing or was refused; the renderer cannot start without it");
        }
    }

    gbuffer = std::make_unique<GBuffer>();
    // The G-buffer is created from a size in pixels but registered with scales, so both must come
    // from the same renderScale. Only a raw pointer is registered; the member keeps ownership.
    const ClientSize frame = GetRenderSize();
    device->CreateGBuffer("GBuffer", frame.width, frame.height, *gbuffer);
    device->RegisterGBuffer("GBuffer", gbuffer.get(), renderScale, renderScale);

    pickingTexture = std::make_shared<Texture>();
    // The figures here are a size in texels, so this is a single texel, as 512.0f in
    // RenderBrdfLookup means 512. CreateScreenTexture, by contrast, takes scales, where 1.0f is a
    // full-size target.
    device->CreateTexture("PixelPickingTexture", 1.0f, 1.0f, FormatRgba8Unorm, 0, *pickingTexture,
                          CpuAccessRead, UsageStaging);
    // All the texture objects are allocated before the first is filled, so GetScreenTarget gives
    // CreateScreenTargets and the code below a real object to create into, never null.
    for (std::size_t i = 0; i < std::size(ScreenTargetTable); ++i)
    {
        screenTargets[i] = std::make_unique<Texture>();
    }
    for (const ScreenTarget target : {ScreenTarget::ObjectId, ScreenTarget::SubObjectId})
    {
        const ScreenTargetRow& row = ScreenTargetTable[static_cast<std::size_t>(target)];
        device->CreateScreenTexture(row.name, row.scale * renderScale, row.scale * renderScale, row.format,
                                    row.bindFlags, screenTargets[static_cast<std::size_t>(target)].get());
    }

    // The order matters on failure too: if a pipeline cannot be made, the screen targets are not
    // attempted.
    if (!CreateBuiltInPipelines() || !CreateScreenTargets())
    {
        return false;
    }
    // One texel of far depth until a level is baked: the bake sizes the map to the level's casters, and a
    // map of the whole grid (256 MB) would cost start-up a quarter of a second to make for nothing.
    bakedShadowMap = std::make_shared<Texture>();
    if (!CreateShadowMap(*bakedShadowMap, 1.0f, 1.0f))
    {
        return false;
    }
    const ScreenTargetRow& flipFlop =
        ScreenTargetTable[static_cast<std::size_t>(ScreenTarget::FlipFlopBackBuffer)];
    if (!device->CreateScreenTexture(flipFlop.name, flipFlop.scale * renderScale,
                                     flipFlop.scale * renderScale, flipFlop.format, flipFlop.bindFlags,
                                     GetScreenTarget(ScreenTarget::FlipFlopBackBuffer)))
    {
        return false;
    }
    // Uses renderScale alone, so it has the same dimensions as the colour targets whose row scale
    // is 1. Direct3D needs a depth buffer and the render targets bound with it to match in size.
    scaledDepthBuffer = std::make_unique<Texture>();
    if (!device->CreateScreenTexture("FrameDepth", renderScale, renderScale, FormatDepth32Float,
                                     BindDepthStencil, scaledDepthBuffer.get()))
    {
        return false;
    }
    // A scale below 1 stays below 1 while the scale follows the window, so a frame at the client size never
    // needs this target later.
    if (renderScale < 1.0f)
    {
        // At a scale of 1 or more this block is skipped and the member stays unset, so code that
        // uses it has to depend on the same condition.
        antiAliasedFrame = std::make_unique<Texture>();
        if (!device->CreateScreenTexture("AntiAliasedFrame", renderScale, renderScale, FormatRgba8Unorm,
                                         BindTarget, antiAliasedFrame.get()))
        {
            return false;
        }
    }
    // Must come before CreateBuiltInMaterials, which copies the handles in defaultTextures into
    // the materials as they are at that moment.
    LoadDefaultTextures();
    CreateBuiltInMaterials();
    if (!CreateSamplers())
    {
        return false;
    }
    {
        // Both files are loaded before the lock is taken, so levelVisualsMutex is held just for
        // the two assignments and no other thread waits on disk reads. The braces end the lock
        // before the rest of start-up goes on.
        auto environment = LoadTexture("Textures/T_EN_Cubemap_03.dds");
        auto sky = LoadTexture("Textures/T_EN_Cubemap_01.dds");
        const std::lock_guard lock(levelVisualsMutex);
        environmentCubeMap = std::move(environment);
        skybox = std::move(sky);
    }
    blueNoiseTexture = LoadTexture("Environmental/T_BlueNoise128.dds");

    engineFont = std::make_shared<Font>();
    try
    {
        // The font is filled in place, so after an exception engineFont is still a valid object
        // and can be handed to the text widget below. Resolving the two paths lies inside the try
        // block as well.
        LoadFont(ResolveAssetPath("Text/comic.json"), ResolveAssetPath("Text/comic.dds"), *engineFont);
    }
    catch (const std::exception&)
    {
        // A damaged font file (named in the log) leaves the engine without glyphs: the debug caption draws
        // nothing.
    }
    PipelineStateDesc fontDesc;
    fontDesc.name = "FontMaterial";
    fontDesc.vertexShader = "FontMaterial_VS";
    fontDesc.pixelShader = "FontMaterial_PS";
    // The description stores the blend mode as a byte, hence the cast; CreateBuiltInMaterials does
    // the same.
    fontDesc.blend = static_cast<std::uint8_t>(BlendMode::Alpha);
    fontMaterial = std::make_shared<Material>();
    CreateMaterialPipeline(fontDesc, *fontMaterial);
    debugTextWidget = std::make_shared<TextWidget>("Debug Text Widget");
    debugTextWidget->SetFont(engineFont);
    debugTextWidget->SetScale(16.0f);
    debugTextWidget->SetPosition(25.0f, 25.0f);
    debugTextWidget->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    // Emptied first so that the member and the text given to the widget start out equal.
    debugText.clear();
    debugTextWidget->SetText(debugText);
    debugTextWidget->SetMaterial(fontMaterial);

    // Needs the BrdfLut pipeline made by CreateBuiltInPipelines. If that slot were still null,
    // GetPipelineState would hand over an empty state.
    RenderBrdfLookup();
    BuildAmbientOcclusionKernel();
    // The last step's result is the result of the whole start-up, so failing to make the instance
    // buffer counts as a failed start.
    return device->CreateDynamicVertexBuffer("InstanceDrawBuffer", 64, InstanceBufferCapacity,
                                             instanceBuffer);
}

// Makes the base pipelines first, then the variants, reusing one description throughout. The first
// state the device refuses ends the work with false, and a shader name that was never loaded ends
// it with the exception from GetShader.
bool GraphicsEngine::CreateBuiltInPipelines()
{
    // Turns a shader name into a stage. An empty name gives an empty stage, which is how a row
    // says that it has no geometry, compute or pixel shader.
    auto stage = [this](std::string_view name) -> CompiledPipelineDesc::Stage
    {
        if (name.empty())
        {
            return {};
        }
        // Throws for an unknown name. Shaders named only by the variant table, such as
        // "InternalFarPlane_VS", are not in RequiredShaders, so their absence is first noticed
        // here and ends start-up the same way.
        const Shader& shader = GetShader(name);
        return {shader.GetBytecode(), shader.GetBytecodeSize(), std::string(name)};
    };
    // Fills in what base rows and variants have in common. The name and the pixel stage are left
    // for the caller to set afterwards, because those are what a variant or the sub-object row
    // replaces.
    auto describe = [&stage](const PipelineRow& row, CompiledPipelineDesc& desc)
    {
        // Starts from a fresh description, so nothing carries over from the previous use: without
        // this, the input elements of a mesh pipeline or the scissor flag of a light variant would
        // leak into the next one.
        desc = CompiledPipelineDesc();
        desc.stages[CompiledPipelineDesc::VertexStage] = stage(row.vertexShader);
        desc.stages[CompiledPipelineDesc::GeometryStage] = stage(row.geometryShader);
        desc.stages[CompiledPipelineDesc::ComputeStage] = stage(row.computeShader);
        desc.topology = row.topology;
        desc.rasterizerMode = row.rasterizer;
        desc.blendMode = row.blend;
        desc.depthStencilMode = row.depth;
        if (row.meshLayout)
        {
            desc.inputElements.assign(MeshInputLayout.begin(), MeshInputLayout.end());
        }
    };
    CompiledPipelineDesc desc;
    for (const PipelineRow& row : PipelineTable)
    {
        // For SubObjectId the description of the previous row is kept, so ObjectId must come
        // directly before it. Of its own row just the name and pixel shader count; a changed blend
        // or depth mode there would have no effect.
        if (row.pipeline != BuiltInPipeline::SubObjectId)
        {
            describe(row, desc);
        }
        desc.name = row.name;
        desc.stages[CompiledPipelineDesc::PixelStage] = stage(row.pixelShader);
        auto state = std::make_unique<PipelineState>();
        const bool ok = device->CreatePipelineState(desc, *state);
        // Stored before the result is checked, so after a failure the slot holds whatever the
        // device left in the object. The variants below are stored only on success.
        pipelineStates[static_cast<std::size_t>(row.pipeline)] = std::move(state);
        if (!ok)
        {
            return false;
        }
    }
    for (const VariantRow& variant : VariantTable)
    {
        // The base row is read from the table again, not from the state already made, so a variant
        // does not depend on how the first loop left the description.
        const PipelineRow& row = PipelineTable[static_cast<std::size_t>(variant.base)];
        describe(row, desc);
        // PointLightNoShadow has no name of its own and becomes "DeferredPointLight", the same as
        // its base, while Upscale becomes "Upscale_PSO". Names are therefore not unique among the
        // pipelines.
        desc.name = variant.name.empty() ? row.name : variant.name;
        // Set without a test for an empty name, unlike the vertex stage: for DepthOnlyShadow this
        // must yield an empty stage, so that the pass writes depth and no colour.
        desc.stages[CompiledPipelineDesc::PixelStage] = stage(variant.pixelShader);
        if (!variant.vertexShader.empty())
        {
            desc.stages[CompiledPipelineDesc::VertexStage] = stage(variant.vertexShader);
        }
        // Sky gives Opaque and so overrides the Additive of DeferredDirLight; PointLightNoShadow
        // gives nothing and stays Additive like its base.
        desc.blendMode = variant.blend.value_or(row.blend);
        desc.farPlaneTest = variant.farPlaneTest;
        desc.scissor = variant.scissor;
        auto state = std::make_unique<PipelineState>();
        if (!device->CreatePipelineState(desc, *state))
        {
            return false;
        }
        variantPipelineStates[static_cast<std::size_t>(variant.variant)] = std::move(state);
    }
    return true;
}

// Creates the targets that need no special place in the start-up order, into objects StartRenderer
// has already allocated. It stops at the first failure, leaving the later targets uncreated.
bool GraphicsEngine::CreateScreenTargets()
{
    for (const ScreenTargetRow& row : ScreenTargetTable)
    {
        // StartRenderer creates these three itself, before and after this call; without the test
        // they would be created twice.
        if (row.target == ScreenTarget::ObjectId || row.target == ScreenTarget::SubObjectId ||
            row.target == ScreenTarget::FlipFlopBackBuffer)
        {
            continue;
        }
        if (!device->CreateScreenTexture(row.name, row.scale * renderScale, row.scale * renderScale,
                                         row.format, row.bindFlags, GetScreenTarget(row.target)))
        {
            return false;
        }
    }
    return true;
}

void GraphicsEngine::LoadDefaultTextures()
{
    fogNoiseTexture = LoadTexture("VFX/Textures/T_Fog_FX.dds");
    speedLinesTexture = LoadTexture("Textures/VFX/T_VFX_SpeedLines_Packed.dds");
    erosionTexture = LoadTexture("VFX/Textures/T_VFX_Erosion.dds");
    // Bounded by the member array, not by the path list, so the array may not grow beyond the four
    // paths without a new entry there.
    for (std::size_t i = 0; i < defaultTextures.size(); ++i)
    {
        defaultTextures[i] = LoadTexture(DefaultTexturePaths[i]);
    }
}

// Makes the two fallback materials, one forward and one deferred, from one recipe. They share the
// vertex and geometry shaders, textures and parameters, and differ in pixel shader, domain and
// blending.
void GraphicsEngine::CreateBuiltInMaterials()
{
    auto make = [this](const char* name, const char* pixelShader, std::uint8_t domain, BlendMode blend)
    {
        PipelineStateDesc desc;
        desc.name = name;
        desc.vertexShader = "VertexShader_VS";
        desc.pixelShader = pixelShader;
        desc.geometryShader = "Forward_GS";
        // The flag accompanies the geometry shader's name set just above; keep the two together
        // when changing either.
        desc.flags = PipelineStateDesc::GeometryShaderFlag;
        desc.domain = domain;
        desc.blend = static_cast<std::uint8_t>(blend);
        auto material = std::make_shared<Material>();
        CreateMaterialPipeline(desc, *material);
        for (std::size_t i = 0; i < defaultTextures.size(); ++i)
        {
            material->SetTexture(DefaultTextureNames[i], defaultTextures[i]);
        }
        // Red and blue at full strength with no green: a magenta tint, hard to mistake for
        // intended content.
        material->SetFloat4("Tint", {1.0f, 0.0f, 1.0f, 1.0f});
        material->SetFloat("Alpha", 1.0f);
        return material;
    };
    // Domain 0 goes with the forward pixel shader and alpha blending, domain 1 with the deferred
    // one, which is opaque.
    defaultForwardMaterial = make("DefaultForwardMaterial", "Forward_PS", 0, BlendMode::Alpha);
    defaultDeferredMaterial = make("DefaultDeferredMaterial", "Deferred_PS", 1, BlendMode::Opaque);
}

// Creates the samplers in table order and then points samplerBindings at them. A sampler that
// cannot be made returns false before the bindings are set.
bool GraphicsEngine::CreateSamplers()
{
    struct Row
    {
        const char* name;
        std::uint8_t filter;
        std::uint8_t address;
        std::uint8_t comparison;
        // One value copied to every channel of the border colour. ShadowSampler alone uses 1.0;
        // the others leave it at 0.
        float border;
    };
    // The position in this list is the position in samplerBindings: TrilinearWrap is 0,
    // ShadowSampler 1, and so on to PointWrap at 4. Reordering the rows changes which sampler each
    // binding gets.
    constexpr Row rows[] = {
        {"TrilinearWrap", 21, 1, 1, 0.0f},  {"ShadowSampler", 213, 4, 4, 1.0f},
        {"TrilinearClamp", 21, 3, 1, 0.0f}, {"PointClampSampler", 0, 3, 1, 0.0f},
        {"PointWrap", 0, 1, 1, 0.0f},
    };
    samplers.clear();
    samplers.reserve(std::size(rows));
    for (const Row& row : rows)
    {
        SamplerDesc desc;
        desc.name = row.name;
        desc.filter = row.filter;
        desc.addressMode = row.address;
        desc.comparisonFunc = row.comparison;
        for (float& channel : desc.borderColour)
        {
            channel = row.border;
        }
        Sampler sampler;
        if (!device->CreateSampler(desc, sampler))
        {
            return false;  // fatal: the frame cannot sample without them
        }
        samplers.push_back(std::move(sampler));
    }
    // Addresses are taken once the vector is complete, since they point at its elements. Anything
    // that later clears or regrows samplers must fill the bindings again, and there may be no more
    // bindings than rows.
    for (std::size_t i = 0; i < samplerBindings.size(); ++i)
    {
        samplerBindings[i] = &samplers[i];
    }
    return true;
}

// Draws the BRDF table once into a 512 by 512 two-channel texture, so that later frames can sample
// it instead of computing it.
void GraphicsEngine::RenderBrdfLookup()
{
    brdfLookup = std::make_unique<Texture>();
    device->CreateTexture("BRDF_LUT", 512.0f, 512.0f, FormatRg16Float, BindTarget, *brdfLookup);
    GraphicsCommandList list;
    // Without a command list the texture stays undrawn and start-up carries on, since this method
    // reports nothing to its caller.
    if (!device->InitCommandList("Init Command List", list))
    {
        return;
    }
    list.SetPipelineState(GetPipelineState(BuiltInPipeline::BrdfLut));
    list.ClearRenderTarget(*brdfLookup);
    // No depth buffer is bound, so the pipeline's Less depth mode has nothing to compare with and
    // cannot reject the rectangle.
    list.SetRenderTarget(brdfLookup.get(), nullptr);
    list.Draw(4);
    // Recording has to be closed before the list can be executed.
    list.Finish();
    device->ExecuteCommandList(list);
}

// Fills the kernel with random directions in the half-space where z is not negative, each
// shortened so that the early samples crowd near the origin and the later ones reach further out.
void GraphicsEngine::BuildAmbientOcclusionKernel()
{
    std::mt19937 random;  // the default seed: the same kernel on every run
    // Keeps the top 24 of 32 bits and divides by 2^24, which a float holds exactly, so the result
    // is at least 0 and always below 1. The first draw, 3499211612, becomes 13668795 and then
    // about 0.8147.
    auto uniform = [&random] { return static_cast<float>(random() >> 8) * (1.0f / 16777216.0f); };
    for (std::size_t i = 0; i < AmbientOcclusionKernelSize; ++i)
    {
        // Three separate statements fix the order of the draws. Written as constructor arguments
        // they could be evaluated in any order, and the kernel might differ between compilers.
        const float u1 = uniform();
        const float u2 = uniform();
        const float u3 = uniform();
        // The first two numbers are spread from [0, 1) to [-1, 1), so 0.8147 becomes 0.6294, while
        // the third is used as it is and keeps z from going negative. The zero w adds nothing to
        // the length.
        const CommonUtilities::Vector4<float> v =
            CommonUtilities::Vector4<float>(2.0f * u1 - 1.0f, 2.0f * u2 - 1.0f, u3, 0.0f).GetNormalized();
        // This is i / 32, and its square drives the length from 0.1 towards 1.0. Sample 0 gets
        // 0.1; sample 16 has t = 0.5 and gets 0.1 + 0.9 × 0.25 = 0.325; from sample 32 on the
        // clamp would hold it at 1.0.
        const float t = static_cast<float>(i) * 0.03125f;
        postProcess.kernel[i] = v * LerpClamped(0.1f, 1.0f, t * t);
    }
    postProcess.kernelSize = AmbientOcclusionKernelSize;
    postProcess.reserved = 0;
}

// Gives a reference in every case: a slot not yet filled yields one shared empty state, which is
// static so that the reference stays valid after the call.
const PipelineState& GraphicsEngine::GetPipelineState(BuiltInPipeline pipeline) const
{
    static const PipelineState empty;
    const auto& state = pipelineStates[static_cast<std::size_t>(pipeline)];
    return state != nullptr ? *state : empty;
}

// Falls back in two steps: a variant without a state gives its base pipeline, and a base without
// one gives the empty state. A missing Upscale state, for example, would yield the Fxaa one.
const PipelineState& GraphicsEngine::GetPipelineState(PipelineVariant variant) const
{
    const auto& state = variantPipelineStates[static_cast<std::size_t>(variant)];
    return state != nullptr ? *state : GetPipelineState(VariantTable[static_cast<std::size_t>(variant)].base);
}

// The pointer is borrowed, as screenTargets keeps ownership. It is null until StartRenderer has
// allocated the texture objects.
Texture* GraphicsEngine::GetScreenTarget(ScreenTarget target) const
{
    return screenTargets[static_cast<std::size_t>(target)].get();
}
