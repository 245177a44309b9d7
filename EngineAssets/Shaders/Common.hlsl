// Shared declarations of every engine shader: the fifteen constant buffers at their registers, the five
// samplers, and the texture registers the renderer binds.
//
// Layout rules (the shader compiler refuses a cbuffer that breaks them):
// - every cbuffer must be laid out as std140: a float3 starts on a 16-byte boundary, a float2 on an
//   8-byte one, arrays and structs on 16; pad with plain members named Pad0, Pad1... (not "__...",
//   which reflection skips);
// - cbuffers without arrays must also have their members back to back, because material parameters are
//   written at the offsets reflection reports, without HLSL's register alignment;
// - matrices are rows of a row-vector convention: declare them row_major and transform with mul(v, M).
//
// A material shader declares its own MaterialBuffer (register b3, 128 bytes) after defining
// KIV_CUSTOM_MATERIAL_BUFFER; the anti-aliasing shader defines KIV_FXAA_AT_B0, which moves the
// FXAA Buffer to register b0 in place of the Frame Buffer, as the anti-aliasing pass binds it. A shader
// stage has fourteen constant-buffer slots (b0-b13): no other shader may read the FXAA Buffer at b14.
#ifndef KIV_COMMON_HLSL
#define KIV_COMMON_HLSL

#define KIV_MAX_LIGHTS 8
#define KIV_MAX_VOLUMES 8
#define KIV_MAX_BONES 128
#define KIV_TRAIL_LENGTH 16
#define KIV_KERNEL_SIZE 32

// ---------------------------------------------------------------------------------------------------
// Constant buffers
// ---------------------------------------------------------------------------------------------------

#ifndef KIV_FXAA_AT_B0
cbuffer FrameBuffer : register(b0)  // 512 bytes
{
    row_major float4x4 View;              // 0
    row_major float4x4 Projection;        // 64
    row_major float4x4 InverseProjection; // 128
    float4 CameraPosition;                // 192: xyz, 1
    float4 PlayerPosition;                // 208
    float4 PlayerTrail[KIV_TRAIL_LENGTH]; // 224: xyz, fade
    uint ClientWidth;                     // 480
    uint ClientHeight;                    // 484
    float FieldOfView;                    // 488
    int PlayerObjectId;                   // 492
    float ChargeEffect;                   // 496
    float FramePad0;                      // 500
    float FramePad1;                      // 504
    float FramePad2;                      // 508
};
#endif

cbuffer ObjectBuffer : register(b1)  // 144 bytes
{
    row_major float4x4 World;         // 0
    row_major float4x4 NormalMatrix;  // 64: transpose of the rigid inverse of World
    int Skinned;                      // 128
    int ObjectId;                     // 132
    int SubObjectId;                  // 136
    float ObjectParameter;            // 140
};

cbuffer AnimationBuffer : register(b2)  // 8192 bytes
{
    row_major float4x4 Bones[KIV_MAX_BONES];
};

#ifndef KIV_CUSTOM_MATERIAL_BUFFER
cbuffer MaterialBuffer : register(b3)  // 128 bytes, one per material
{
    float4 MaterialParameter0;
    float4 MaterialParameter1;
    float4 MaterialParameter2;
    float4 MaterialParameter3;
    float4 MaterialParameter4;
    float4 MaterialParameter5;
    float4 MaterialParameter6;
    float4 MaterialParameter7;
};
#endif

struct LightData  // 128 bytes
{
    float3 Color;        // 0
    float Intensity;     // 12
    float3 Position;     // 16
    uint Type;           // 28: 0 directional, 1 point, 2 spot
    float3 Direction;    // 32
    float InnerAngle;    // 44
    float OuterAngle;    // 48
    float Range;         // 52
    uint ShadowIndex;    // 56
    uint CastsShadow;    // 60
    row_major float4x4 ShadowMatrix;  // 64
};

// The point-light shadow pass uploads one record holding only a position (zero colour and intensity):
// that is how the shared geometry shader knows to emit the six cube faces.
cbuffer LightBuffer : register(b4)  // 1040 bytes
{
    LightData Lights[KIV_MAX_LIGHTS];  // 0
    uint LightCount;                   // 1024
    uint LightPad0;
    uint LightPad1;
    uint LightPad2;
};

cbuffer DebugBuffer : register(b5)  // 16 bytes
{
    int DebugMode;
    int DebugPad0;
    int DebugPad1;
    int DebugPad2;
};

cbuffer VideoInfoBuffer : register(b6)  // 16 bytes
{
    float VideoWidth;
    float VideoHeight;
    float VideoClientWidth;
    float VideoClientHeight;
};

cbuffer TimerBuffer : register(b7)  // 16 bytes
{
    float TotalTime;
    float DeltaTime;
    float EffectValueB;
    float EffectValueA;
};

cbuffer BloomBuffer : register(b8)  // 16 bytes
{
    int BlurStep;  // 0 for the first blur of a pair, 1 for the second
    float BloomStrength;    // how much of the blurred bright light is added back (0.15)
    float BloomThreshold;   // the luminance above which light blooms (1.0)
    float BloomSaturation;  // the colourfulness of the bloom: 0 grey, 1 as lit, above 1 richer (1.1)
};

cbuffer PostProcessBuffer : register(b9)  // 528 bytes
{
    float4 Kernel[KIV_KERNEL_SIZE];  // 0
    uint2 KernelSize;                // 512: a 64-bit count, low word first
    uint2 PostProcessPad;            // 520
};

cbuffer ColorBuffer : register(b10)  // 32 bytes
{
    float4 TintColor;         // 0
    int TintEnabled;          // 16
    float ScreenDoorOpacity;  // 20: the share of a deferred draw's pixels kept (1: all)
    int ScreenDoorReversed;   // 24: 1 keeps the pixels of the highest thresholds instead of the lowest
    int ColorPad2;
};

cbuffer HealthAndManaBuffer : register(b11)  // 16 bytes
{
    float Health;
    float Mana;
    float HealthPad0;
    float HealthPad1;
};

cbuffer BakedShadowBuffer : register(b12)  // 112 bytes
{
    row_major float4x4 BakedShadowMatrix;  // 0: world position to shadow-map texture coordinates
    float3 BakedLightColor;                // 64
    float BakedPad0;                       // 76
    float3 BakedLightPosition;             // 80
    float BakedPad1;                       // 92
    float3 BakedLightDirection;            // 96
    float BakedPad2;                       // 108
};

struct FogVolume  // 80 bytes
{
    row_major float4x4 Transform;
    float4 Parameters;
};

cbuffer VolumeBuffer : register(b13)  // 656 bytes
{
    FogVolume Volumes[KIV_MAX_VOLUMES];  // 0
    float FogHeight;                     // 640
    float FogDensity;                    // 644
    int VolumeCount;                     // 648
    int VolumePad0;                      // 652
};

#ifdef KIV_FXAA_AT_B0
cbuffer FXAABuffer : register(b0)  // 16 bytes
#else
cbuffer FXAABuffer : register(b14)  // 16 bytes
#endif
{
    float InverseClientWidth;
    float InverseClientHeight;
    float FXAAPad0;
    float FXAAPad1;
};

// ---------------------------------------------------------------------------------------------------
// Samplers
// ---------------------------------------------------------------------------------------------------

SamplerState TrilinearWrap : register(s0);
SamplerComparisonState ShadowSampler : register(s1);  // comparison, border 1
SamplerState TrilinearClamp : register(s2);
SamplerState PointClamp : register(s3);
SamplerState PointWrap : register(s4);

// ---------------------------------------------------------------------------------------------------
// Texture registers (declare the textures a shader reads with these; material slots are t0-t15)
// ---------------------------------------------------------------------------------------------------

#define KIV_T_GBUFFER_FIRST 0    // t0-t6: the G-buffer in the lighting passes
#define KIV_T_FONT_ATLAS 8
#define KIV_T_EROSION 67
#define KIV_T_BAKED_SHADOW 91
#define KIV_T_SKYBOX 92          // cube
#define KIV_T_SCENE_DEPTH 93     // "SceneDepth"
#define KIV_T_BLUE_NOISE 96
#define KIV_T_AO_RESULT 97       // "halfTex"
#define KIV_T_ENVIRONMENT 98     // cube
#define KIV_T_BRDF_LUT 99
#define KIV_T_DIRECTIONAL_SHADOW 100
#define KIV_T_SPOT_SHADOW_FIRST 101
#define KIV_T_POINT_SHADOW_FIRST 110  // cubes
// Tone mapping: t0 "HDRTex", t1 colour grading table, t2 volumetric light, t3 speed lines.
// Fog compute: t0 "HDRTex", t1 fog noise, u0 "HalfResVolumetricTex".

// ---------------------------------------------------------------------------------------------------
// Debug render modes (DebugMode of the Debug Buffer)
// ---------------------------------------------------------------------------------------------------

#define KIV_MODE_NORMAL 0
#define KIV_MODE_ALBEDO 1
#define KIV_MODE_ROUGHNESS 2
#define KIV_MODE_METALNESS 3
#define KIV_MODE_AMBIENT_OCCLUSION 4
#define KIV_MODE_SSAO 5
#define KIV_MODE_DIRECTIONAL_SHADOW 6
#define KIV_MODE_WORLD_NORMALS 7
#define KIV_MODE_TANGENT_NORMALS 8
#define KIV_MODE_WIREFRAME 9
#define KIV_MODE_NO_GRADING 10

// ---------------------------------------------------------------------------------------------------
// Full-screen passes: four vertices drawn as a strip, no vertex buffer
// ---------------------------------------------------------------------------------------------------

struct FullscreenVertex
{
    float4 Position : SV_Position;
    float2 UV : TEXCOORD0;  // 0, 0 at the top-left corner
};

// Corner `id` of the strip at the given depth: (0,0) (1,0) (0,1) (1,1) in texture coordinates, clockwise
// on screen.
FullscreenVertex FullscreenCorner(uint id, float depth)
{
    FullscreenVertex output;
    const float2 corner = float2(id & 1, (id >> 1) & 1);
    output.UV = corner;
    output.Position = float4(corner.x * 2.0 - 1.0, 1.0 - corner.y * 2.0, depth, 1.0);
    return output;
}

#define KIV_PI 3.14159265

#endif  // KIV_COMMON_HLSL
