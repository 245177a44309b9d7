// The body of the three deferred light passes: one full-screen draw per light, added into "HDRTex",
// reading the G-buffer (t0 to t6) and the light in record 0 of the light buffer. The frame cuts a point or
// spot light's draw to the pixels its range can reach (DeferredLightVolume_VS and a scissor rectangle):
// RangeFalloff and the cone's smoothstep are exactly zero beyond it, so the cut changes no pixel.
//
// The debug render modes 1 to 8 show a property of the surface instead of light. They are written by the
// directional light's pass alone (point and spot passes add nothing in those modes), so that the
// additive passes do not sum them; a level has one directional light, its sun.
#ifndef KIV_DEFERRED_LIGHT_HLSL
#define KIV_DEFERRED_LIGHT_HLSL

#include "GBuffer.hlsl"
#include "Lighting.hlsl"

Texture2D AmbientOcclusionResult : register(t97);

float3 DebugView(GBufferSample g, float2 pixel, float shadow)
{
    const float2 aoUv = pixel / float2(max(ClientWidth, 1u), max(ClientHeight, 1u));
    switch (DebugMode)
    {
        case KIV_MODE_ALBEDO: return g.Albedo;
        case KIV_MODE_ROUGHNESS: return g.Roughness.xxx;
        case KIV_MODE_METALNESS: return g.Metalness.xxx;
        case KIV_MODE_AMBIENT_OCCLUSION: return g.Occlusion.xxx;
        case KIV_MODE_SSAO: return AmbientOcclusionResult.SampleLevel(TrilinearClamp, aoUv, 0).rrr;
        case KIV_MODE_DIRECTIONAL_SHADOW: return shadow.xxx;
        case KIV_MODE_WORLD_NORMALS: return g.Normal * 0.5 + 0.5;
        case KIV_MODE_TANGENT_NORMALS: return g.TangentNormal * 0.5 + 0.5;
        default: return float3(0, 0, 0);
    }
}

// The direct light of the light in record 0, taken as the pass's kind, on a covered G-buffer sample.
float3 DirectLight(Surface surface, float3 toEye, uint expectedType, out float shadow)
{
    LightData light = Lights[0];
    light.Type = expectedType;
    shadow = 1.0;
    return LightCount > 0 ? EvaluateLight(light, surface, toEye, shadow) : float3(0, 0, 0);
}

float4 ShadeDeferredLight(FullscreenVertex input, uint expectedType)
{
    const GBufferSample g = ReadGBuffer(input.Position.xy);
    if (!g.Covered)
    {
        return float4(0, 0, 0, 0);
    }
    const float3 toEye = normalize(CameraPosition.xyz - g.Position);
    float shadow = 1.0;
    const float3 colour = DirectLight(SurfaceOf(g), toEye, expectedType, shadow);
    const bool debugView = DebugMode >= KIV_MODE_ALBEDO && DebugMode <= KIV_MODE_TANGENT_NORMALS;
    if (debugView)
    {
        return expectedType == KIV_LIGHT_DIRECTIONAL ? float4(DebugView(g, input.Position.xy, shadow), 1.0)
                                                     : float4(0, 0, 0, 0);
    }
    return float4(colour, 1.0);
}

// The sun's pass of a normal frame when the sun is the frame's first light: its direct light, the
// surfaces' own light and their image-based ambient light (darkened by the material's and the screen-space
// ambient occlusion) in one opaque draw. The same sum the sun's pass and the emissive pass add into a
// cleared "HDRTex" one after the other, without the clear and the second reading of the G-buffer, which
// the software rasteriser pays for per pixel. Its depth test leaves the pixels without geometry to the sky
// pass (Deferred_Sky_PS), so the skybox lookup is not paid here; a pixel whose geometry wrote no G-buffer
// position is black.
float4 ShadeSunAndAmbient(FullscreenVertex input)
{
    const GBufferSample g = ReadGBuffer(input.Position.xy);
    if (!g.Covered)
    {
        return float4(0, 0, 0, 1);
    }
    Surface surface = SurfaceOf(g);
    const float3 toEye = normalize(CameraPosition.xyz - g.Position);
    float shadow = 1.0;
    const float3 direct = DirectLight(surface, toEye, KIV_LIGHT_DIRECTIONAL, shadow);
    surface.Occlusion *= AmbientOcclusionResult.SampleLevel(TrilinearClamp, input.UV, 0).r;
    return float4(direct + AmbientLight(surface, toEye) + g.Emissive, 1.0);
}

#endif  // KIV_DEFERRED_LIGHT_HLSL
