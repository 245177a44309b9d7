// What the particle and ribbon shaders share: the particle vertex as emitters upload it (92 bytes), and the
// parameter block of particle materials. Particles are drawn after the lighting into "HDRTex", depth tested
// against the scene without writing depth, usually with additive blending, so their colours are light.
#ifndef KIV_PARTICLE_SHADING_HLSL
#define KIV_PARTICLE_SHADING_HLSL

#define KIV_CUSTOM_MATERIAL_BUFFER
#include "Common.hlsl"

// Particle and ribbon materials' parameters; material files set Tint and Shape as colour objects
// ({"r", "g", "b", "a"} and {"r", "g"}) and EmissionStrength beside them.
cbuffer MaterialBuffer : register(b3)  // 32 of its 128 bytes
{
    float4 Tint = {1, 1, 1, 1};     // 0: multiplies the particle's colour
    float EmissionStrength = 1;     // 16: brightness of the colour in the HDR target
    float ParticlePad0;             // 20
    float2 Shape = {1, 2};          // 24: x scales the particle's size, y the falloff of its edge
};

struct ParticleVertexInput
{
    float4 Position : POSITION;  // xyz; w the lifetime
    float4 Color : COLOR;
    float3 Velocity : VELOCITY;  // ribbon point: direction of the trail
    float Age : LIFETIME;
    float Angle : ANGLE;         // radians
    float2 Size : SIZE;
    float4 ChannelMask : CHANNELMASK;
    float4 Custom : CUSTOM;      // ribbon point: x width, y coordinate along the ribbon
};

struct ParticlePixelInput
{
    float4 Position : SV_Position;
    float4 Color : COLOR0;
    float2 UV : TEXCOORD0;
};

#endif  // KIV_PARTICLE_SHADING_HLSL
