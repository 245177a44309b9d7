// What the mesh shaders share: the vertex layout of every mesh (the mesh vertex and the per-instance world
// matrix), skinning through the Animation Buffer, the vertex stage's output, and the parameter block of
// the engine's default materials.
#ifndef KIV_MESH_SHADING_HLSL
#define KIV_MESH_SHADING_HLSL

#define KIV_CUSTOM_MATERIAL_BUFFER
#include "Common.hlsl"

// The default materials' parameters; material files set them through "Settings".
cbuffer MaterialBuffer : register(b3)  // 32 of its 128 bytes
{
    float4 Tint = {1, 1, 1, 1};       // 0: multiplies the albedo
    float Alpha = 1;                  // 16: opacity of forward and dithered items
    float EmissionStrength = 1;       // 20: multiplies the FX texture's emissive colour
    uint ShouldDither = 0;            // 24: 1 draws Alpha as a screen-door pattern in the deferred pass
    uint BlendMode = 0;               // 28: the material's blend mode (0 opaque ... 3 additive)
};

#define KIV_BLEND_ALPHA 1
#define KIV_BLEND_ADDITIVE 3

// The material's textures (slots by these names, lower-cased, in material files).
Texture2D AlbedoTexture : register(t0);    // rgb albedo, a opacity
Texture2D NormalTexture : register(t1);    // tangent-space normal, 0.5 centred
Texture2D MaterialTexture : register(t2);  // r ambient occlusion, g roughness, b metalness
Texture2D FXTexture : register(t3);        // rgb emissive colour
Texture2D ErosionTexture : register(t67);  // dissolve pattern of effect-driven items

struct MeshVertexInput
{
    float4 Position : POSITION;
    float4 Color : COLOR;
    float3 Normal : NORMAL;
    float3 Tangent : TANGENT;
    uint4 BoneIds : BONEIDS;
    float4 SkinWeights : SKINWEIGHTS;
    float2 UV : TEXCOORD0;
    float2 UV2 : TEXCOORD1;
    // One world matrix per instance, row by row.
    float4 InstanceRow0 : INSTANCEXF0;
    float4 InstanceRow1 : INSTANCEXF1;
    float4 InstanceRow2 : INSTANCEXF2;
    float4 InstanceRow3 : INSTANCEXF3;
};

struct MeshVertexOutput
{
    float4 Position : SV_Position;
    float4 WorldPosition : WORLDPOSITION;
    float4 Color : COLOR0;
    float3 Normal : NORMAL;
    float3 Tangent : TANGENT;
    float3 Binormal : BINORMAL;
    float2 UV : TEXCOORD0;
    float2 UV2 : TEXCOORD1;
};

float4x4 InstanceWorld(MeshVertexInput input)
{
    return float4x4(input.InstanceRow0, input.InstanceRow1, input.InstanceRow2, input.InstanceRow3);
}

// The skinning matrix of the vertex: its bones weighted; the identity for unskinned meshes.
float4x4 SkinMatrix(MeshVertexInput input)
{
    if (Skinned == 0)
    {
        return float4x4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    }
    const uint4 ids = min(input.BoneIds, uint4(KIV_MAX_BONES - 1, KIV_MAX_BONES - 1, KIV_MAX_BONES - 1,
                                               KIV_MAX_BONES - 1));
    const float4 w = input.SkinWeights;
    return Bones[ids.x] * w.x + Bones[ids.y] * w.y + Bones[ids.z] * w.z + Bones[ids.w] * w.w;
}

// Object to world with skinning, and the frame's camera projection.
MeshVertexOutput TransformMeshVertex(MeshVertexInput input)
{
    const float4x4 world = mul(SkinMatrix(input), InstanceWorld(input));
    const float3x3 rotation = (float3x3)world;
    MeshVertexOutput output;
    const float4 worldPosition = mul(float4(input.Position.xyz, 1.0), world);
    output.WorldPosition = worldPosition;
    output.Position = mul(mul(worldPosition, View), Projection);
    output.Color = input.Color;
    // A mesh without normals would give NaN here and poison every pass that reads the G-buffer: such a
    // surface is shaded as if it faced the camera.
    const float3 normal = mul(input.Normal, rotation);
    const float3 toCamera = CameraPosition.xyz - worldPosition.xyz;
    output.Normal = dot(normal, normal) > 1e-12 ? normalize(normal)
                    : dot(toCamera, toCamera) > 1e-12 ? normalize(toCamera)
                                                      : float3(0, 1, 0);
    const float3 tangent = mul(input.Tangent, rotation);
    output.Tangent = dot(tangent, tangent) > 0 ? normalize(tangent) : float3(0, 0, 0);
    output.Binormal = cross(output.Normal, output.Tangent);
    output.UV = input.UV;
    output.UV2 = input.UV2;
    return output;
}

// The tangent-space normal of the normal texture (z rebuilt from x and y).
float3 SampleTangentNormal(float2 uv)
{
    const float2 xy = NormalTexture.Sample(TrilinearWrap, uv).xy * 2.0 - 1.0;
    return float3(xy, sqrt(saturate(1.0 - dot(xy, xy))));
}

// The world normal of the pixel: the tangent-space normal in the vertex's frame. Without tangents the
// vertex normal stands.
float3 PixelNormal(MeshVertexOutput input, float3 tangentNormal)
{
    const float3 n = normalize(input.Normal);
    if (dot(input.Tangent, input.Tangent) < 1e-6)
    {
        return n;
    }
    const float3 t = normalize(input.Tangent);
    const float3 b = normalize(input.Binormal);
    return normalize(tangentNormal.x * t + tangentNormal.y * b + tangentNormal.z * n);
}

// Ordered 4x4 threshold of the pixel, 1/32 to 31/32: a screen-door pattern for dithered transparency.
float DitherThreshold(float2 pixel)
{
    static const float bayer[16] = {0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};
    const uint2 p = uint2(pixel) & 3;
    return (bayer[p.y * 4 + p.x] * 2.0 + 1.0) / 32.0;
}

// An item whose effect is active dissolves along the erosion pattern as effect value B runs from 1 to 0;
// returns the glow of the dissolving edge. The plain variants of the material shaders (KIV_PLAIN_SURFACE)
// are drawn only for items that are not dissolving: they neither sample the pattern nor discard.
#ifdef KIV_PLAIN_SURFACE
float ErosionEdge(float2 uv)
{
    return 0.0;
}
#else
float ErosionEdge(float2 uv)
{
    if (EffectValueB >= 1.0)
    {
        return 0.0;
    }
    const float pattern = ErosionTexture.Sample(TrilinearWrap, uv).r;
    const float cut = pattern - (1.0 - saturate(EffectValueB));
    clip(cut);
    return 1.0 - smoothstep(0.0, 0.08, cut);
}
#endif

#endif  // KIV_MESH_SHADING_HLSL
