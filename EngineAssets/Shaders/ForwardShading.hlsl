// Forward items (alpha-blended and forward-domain materials): lit in one pass by every light of the frame
// with their shadows, plus image-based ambient and emissive light; the alpha is the albedo's alpha times
// the material's Alpha. Compiled with KIV_NO_DYNAMIC_SHADOW it leaves the shadow-map lookups out, for
// items no caster can shade (the sky's cloud cards): the software rasteriser runs every light's spot,
// point and directional lookups for each pixel otherwise, whatever the light's type.
#ifndef KIV_FORWARD_SHADING_HLSL
#define KIV_FORWARD_SHADING_HLSL

#include "MeshShading.hlsl"
#include "Lighting.hlsl"

float4 ShadeForward(MeshVertexOutput input, bool frontFace)
{
    const float4 albedo = AlbedoTexture.Sample(TrilinearWrap, input.UV) * Tint;
    const float edge = ErosionEdge(input.UV);
    const float4 material = MaterialTexture.Sample(TrilinearWrap, input.UV);

    Surface surface;
    surface.Position = input.WorldPosition.xyz;
    const float3 normal = PixelNormal(input, SampleTangentNormal(input.UV));
    surface.Normal = frontFace ? normal : -normal;
    surface.Albedo = albedo.rgb;
    surface.Occlusion = material.r;
    surface.Roughness = material.g;
    surface.Metalness = material.b;
    const float3 toEye = normalize(CameraPosition.xyz - surface.Position);

    float3 colour = float3(0, 0, 0);
    const uint count = min(LightCount, (uint)KIV_MAX_LIGHTS);
    for (uint i = 0; i < count; ++i)
    {
        float shadow;
        colour += EvaluateLight(Lights[i], surface, toEye, shadow);
    }
    colour += AmbientLight(surface, toEye);
    colour += FXTexture.Sample(TrilinearWrap, input.UV).rgb * EmissionStrength + edge * float3(4.0, 1.6, 0.4) * EffectValueA;

    if (DebugMode == KIV_MODE_ALBEDO)
    {
        colour = albedo.rgb;
    }
    else if (DebugMode == KIV_MODE_WORLD_NORMALS)
    {
        colour = surface.Normal * 0.5 + 0.5;
    }
    return float4(colour, saturate(albedo.a * Alpha));
}

#endif  // KIV_FORWARD_SHADING_HLSL
