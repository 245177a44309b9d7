// Volumetric fog into "HalfResVolumetricTex" (u0): one thread per texel of the half-size target, the
// fog's in-scattered light weighted by how much of the scene ("HDRTex", t0) it hides.
#include "Fog.hlsl"

Texture2D SceneLight : register(t0);
RWTexture2D<float4> HalfResolutionFog : register(u0);

[numthreads(16, 16, 1)]
void main(uint3 id : SV_DispatchThreadID)
{
    uint width = 0;
    uint height = 0;
    HalfResolutionFog.GetDimensions(width, height);
    if (id.x >= width || id.y >= height)
    {
        return;
    }
    const float2 uv = (float2(id.xy) + 0.5) / float2(width, height);
    const float4 fog = FogAlongRay(uv);
    const float3 scene = SceneLight.SampleLevel(TrilinearClamp, uv, 0).rgb;
    HalfResolutionFog[id.xy] = float4(fog.rgb - scene * (1.0 - fog.a), 1.0);
}
