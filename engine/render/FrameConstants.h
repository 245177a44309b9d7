#pragma once
// The renderer's constant-buffer slots and the CPU records of the blocks it writes into them, laid out byte
// for byte as the shaders read them (EngineAssets/Shaders/Common.hlsl). Offsets are checked here at
// compile time and against the compiled shaders by the renderer's tests.
#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Vector4.h"
#include "engine/render/LightData.h"

// Slot numbers of the fifteen constant buffers; each is bound at the register of its number unless a
// pass says otherwise.
namespace ConstantBufferSlot
{
constexpr std::uint8_t Frame = 0;
constexpr std::uint8_t Object = 1;
constexpr std::uint8_t Animation = 2;
constexpr std::uint8_t Material = 3;
constexpr std::uint8_t Light = 4;
constexpr std::uint8_t Debug = 5;
constexpr std::uint8_t VideoInfo = 6;
constexpr std::uint8_t Timer = 7;
constexpr std::uint8_t Bloom = 8;
constexpr std::uint8_t PostProcess = 9;
constexpr std::uint8_t Color = 10;
constexpr std::uint8_t HealthAndMana = 11;
constexpr std::uint8_t BakedShadow = 12;
constexpr std::uint8_t Volume = 13;
constexpr std::uint8_t Fxaa = 14;
constexpr std::size_t Count = 15;
}  // namespace ConstantBufferSlot

constexpr std::size_t MaxFrameLights = 8;
constexpr std::size_t MaxFogVolumes = 8;
constexpr std::size_t PlayerTrailLength = 16;
constexpr std::size_t AmbientOcclusionKernelSize = 32;
constexpr std::size_t SkinningPaletteSize = 128;

// "Frame Buffer" (slot 0, 512 bytes).
struct FrameBufferRecord
{
    CommonUtilities::Matrix4x4<float> view;
    CommonUtilities::Matrix4x4<float> projection;
    CommonUtilities::Matrix4x4<float> inverseProjection;
    CommonUtilities::Vector4<float> cameraPosition;
    CommonUtilities::Vector4<float> playerPosition;
    std::array<CommonUtilities::Vector4<float>, PlayerTrailLength> playerTrail{};  // x, y, z, fade
    std::uint32_t clientWidth = 0;
    std::uint32_t clientHeight = 0;
    float fieldOfView = 0.0f;
    std::int32_t playerObjectId = 0;
    float chargeEffect = 0.0f;
    std::uint32_t reserved[3] = {0, 0, 0};
};
static_assert(sizeof(FrameBufferRecord) == 512);
static_assert(offsetof(FrameBufferRecord, projection) == 64);
static_assert(offsetof(FrameBufferRecord, inverseProjection) == 128);
static_assert(offsetof(FrameBufferRecord, cameraPosition) == 192);
static_assert(offsetof(FrameBufferRecord, playerPosition) == 208);
static_assert(offsetof(FrameBufferRecord, playerTrail) == 224);
static_assert(offsetof(FrameBufferRecord, clientWidth) == 480);
static_assert(offsetof(FrameBufferRecord, clientHeight) == 484);
static_assert(offsetof(FrameBufferRecord, fieldOfView) == 488);
static_assert(offsetof(FrameBufferRecord, playerObjectId) == 492);
static_assert(offsetof(FrameBufferRecord, chargeEffect) == 496);

// "Object Buffer" (slot 1, 144 bytes).
struct ObjectBufferRecord
{
    CommonUtilities::Matrix4x4<float> world;
    CommonUtilities::Matrix4x4<float> normalMatrix;  // transpose of the rigid inverse of world
    std::int32_t skinned = 0;
    std::int32_t objectId = 0;
    std::int32_t subObjectId = 0;
    float objectParameter = 0.0f;
};
static_assert(sizeof(ObjectBufferRecord) == 144);
static_assert(offsetof(ObjectBufferRecord, normalMatrix) == 64);
static_assert(offsetof(ObjectBufferRecord, skinned) == 128);
static_assert(offsetof(ObjectBufferRecord, objectId) == 132);
static_assert(offsetof(ObjectBufferRecord, subObjectId) == 136);
static_assert(offsetof(ObjectBufferRecord, objectParameter) == 140);

// "Light Buffer" (slot 4, 1040 bytes): a record without a light is zero with the identity as shadow
// matrix (LightData's defaults).
struct LightBufferRecord
{
    std::array<LightData, MaxFrameLights> lights{};
    std::uint32_t count = 0;
    std::uint32_t reserved[3] = {0, 0, 0};
};
static_assert(sizeof(LightBufferRecord) == 1040);
static_assert(offsetof(LightBufferRecord, count) == 1024);

// "Debug Buffer" (slot 5, 16 bytes).
struct DebugBufferRecord
{
    std::int32_t mode = 0;
    std::int32_t reserved[3] = {0, 0, 0};
};
static_assert(sizeof(DebugBufferRecord) == 16);

// "Video Info Buffer" (slot 6, 16 bytes).
struct VideoInfoRecord
{
    float videoWidth = 0.0f;
    float videoHeight = 0.0f;
    float clientWidth = 0.0f;
    float clientHeight = 0.0f;
};
static_assert(sizeof(VideoInfoRecord) == 16);

// "Timer Buffer" (slot 7, 16 bytes).
struct TimerRecord
{
    float totalSeconds = 0.0f;
    float frameSeconds = 0.0f;
    float effectValueB = 0.0f;
    float effectValueA = 0.0f;
};
static_assert(sizeof(TimerRecord) == 16);

// "Bloom Buffer" (slot 8, 16 bytes).
struct BloomRecord
{
    std::int32_t blurStep = 0;
    float parameters[3] = {0.0f, 0.0f, 0.0f};  // strength, threshold, saturation
};
static_assert(sizeof(BloomRecord) == 16);

// "PostProcess Buffer" (slot 9, 528 bytes): the ambient-occlusion kernel and its size.
struct PostProcessRecord
{
    std::array<CommonUtilities::Vector4<float>, AmbientOcclusionKernelSize> kernel{};
    std::uint64_t kernelSize = AmbientOcclusionKernelSize;
    std::uint64_t reserved = 0;
};
static_assert(sizeof(PostProcessRecord) == 528);
static_assert(offsetof(PostProcessRecord, kernelSize) == 512);

// "Color Buffer" (slot 10, 32 bytes).
struct ColorRecord
{
    float tint[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    std::int32_t tintEnabled = 0;
    float screenDoorOpacity = 1.0f;       // the share of a deferred draw's pixels kept (1: all)
    std::int32_t screenDoorReversed = 0;  // 1: the pixels of the highest thresholds are the ones kept
    std::int32_t reserved = 0;
};
static_assert(sizeof(ColorRecord) == 32);
static_assert(offsetof(ColorRecord, tintEnabled) == 16);
static_assert(offsetof(ColorRecord, screenDoorOpacity) == 20);
static_assert(offsetof(ColorRecord, screenDoorReversed) == 24);

// "HealthAndManaBuffer" (slot 11, 16 bytes).
struct HealthAndManaRecord
{
    float health = 0.0f;
    float mana = 0.0f;
    float reserved[2] = {0.0f, 0.0f};
};
static_assert(sizeof(HealthAndManaRecord) == 16);

// "Baked Shadow Buffer" (slot 12, 112 bytes).
struct BakedShadowRecord
{
    CommonUtilities::Matrix4x4<float> shadowMatrix;  // world position to shadow-map texture coordinates
    float lightColour[3] = {0.0f, 0.0f, 0.0f};
    float reserved0 = 0.0f;
    float virtualLightPosition[3] = {0.0f, 0.0f, 0.0f};
    float reserved1 = 0.0f;
    float lightDirection[3] = {0.0f, 0.0f, 0.0f};
    float reserved2 = 0.0f;
};
static_assert(sizeof(BakedShadowRecord) == 112);
static_assert(offsetof(BakedShadowRecord, lightColour) == 64);
static_assert(offsetof(BakedShadowRecord, virtualLightPosition) == 80);
static_assert(offsetof(BakedShadowRecord, lightDirection) == 96);

// "Volume Buffer" (slot 13, 656 bytes): a slot without an actor holds the identity and zeros.
struct FogVolumeRecord
{
    CommonUtilities::Matrix4x4<float> transform;
    float parameters[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};
struct VolumeBufferRecord
{
    std::array<FogVolumeRecord, MaxFogVolumes> volumes{};
    float fogHeight = 0.0f;
    float fogDensity = 0.0f;
    std::int32_t volumeCount = 0;
    std::int32_t reserved = 0;
};
static_assert(sizeof(FogVolumeRecord) == 80);
static_assert(sizeof(VolumeBufferRecord) == 656);
static_assert(offsetof(VolumeBufferRecord, fogHeight) == 640);
static_assert(offsetof(VolumeBufferRecord, fogDensity) == 644);
static_assert(offsetof(VolumeBufferRecord, volumeCount) == 648);

// "FXAA Buffer" (slot 14, 16 bytes).
struct FxaaRecord
{
    float inverseClientWidth = 0.0f;
    float inverseClientHeight = 0.0f;
    float reserved[2] = {0.0f, 0.0f};
};
static_assert(sizeof(FxaaRecord) == 16);
