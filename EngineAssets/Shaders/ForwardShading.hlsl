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
    const float opacity = saturate(albedo.a * Alpha);
    // Under alpha and additive blending a fragment of no opacity leaves the light where it lands as it
    // was (only the alpha channel would change, and no later pass reads it), so it is not lit at all: the
    // software rasteriser skips the rest of the shader for a block whose fragments are all discarded, and
    // most of a cloud card is clear sky.
    if ((BlendMode == KIV_BLEND_ALPHA || BlendMode == KIV_BLEND_ADDITIVE) && opacity <= 0.0)
    {
        discard;
    }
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
    return float4(colour, opacity);
}

#endif  // KIV_FORWARD_SHADING_HLSL
