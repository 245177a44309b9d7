// The G-buffer as the deferred passes read it (t0 to t6), and how the geometry pass fills it:
// - Albedo: rgb albedo, a 1;
// - PixelNormal: xyz the normal-mapped world normal, w the tangent-space normal's x;
// - Material: r ambient occlusion, g roughness, b metalness, a 1;
// - FX: rgb emissive light, a 1;
// - VertexNormal: xyz the interpolated world normal, w the tangent-space normal's y;
// - WorldPosition: xyz, w 1 where geometry was drawn (the cleared 0 elsewhere);
// - ObjectID: the object id's low three bytes, a 1.
#ifndef KIV_GBUFFER_HLSL
#define KIV_GBUFFER_HLSL

#include "Lighting.hlsl"

Texture2D GBufferAlbedo : register(t0);
Texture2D GBufferPixelNormal : register(t1);
Texture2D GBufferMaterial : register(t2);
Texture2D GBufferFX : register(t3);
Texture2D GBufferVertexNormal : register(t4);
Texture2D GBufferWorldPosition : register(t5);
Texture2D GBufferObjectId : register(t6);

struct GBufferSample
{
    bool Covered;
    float3 Albedo;
    float3 Normal;
    float3 VertexNormal;
    float3 TangentNormal;
    float Occlusion;
    float Roughness;
    float Metalness;
    float3 Emissive;
    float3 Position;
};

GBufferSample ReadGBuffer(float2 pixel)
{
    const int3 at = int3(pixel, 0);
    GBufferSample g;
    const float4 position = GBufferWorldPosition.Load(at);
    g.Covered = position.w > 0.5;
    g.Position = position.xyz;
    g.Albedo = GBufferAlbedo.Load(at).rgb;
    const float4 pixelNormal = GBufferPixelNormal.Load(at);
    const float4 vertexNormal = GBufferVertexNormal.Load(at);
    g.Normal = dot(pixelNormal.xyz, pixelNormal.xyz) > 0 ? normalize(pixelNormal.xyz) : float3(0, 1, 0);
    g.VertexNormal = dot(vertexNormal.xyz, vertexNormal.xyz) > 0 ? normalize(vertexNormal.xyz) : g.Normal;
    const float2 tangentXy = float2(pixelNormal.w, vertexNormal.w);
    g.TangentNormal = float3(tangentXy, sqrt(saturate(1.0 - dot(tangentXy, tangentXy))));
    const float4 material = GBufferMaterial.Load(at);
    g.Occlusion = material.r;
    g.Roughness = material.g;
    g.Metalness = material.b;
    g.Emissive = GBufferFX.Load(at).rgb;
    return g;
}

// The lighting's view of a G-buffer sample.
Surface SurfaceOf(GBufferSample g)
{
    Surface surface;
    surface.Position = g.Position;
    surface.Normal = g.Normal;
    surface.Albedo = g.Albedo;
    surface.Roughness = g.Roughness;
    surface.Metalness = g.Metalness;
    surface.Occlusion = g.Occlusion;
    return surface;
}

#endif  // KIV_GBUFFER_HLSL
