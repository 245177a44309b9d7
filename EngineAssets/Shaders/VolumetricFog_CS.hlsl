// Volumetric fog into "HalfResVolumetricTex" (u0): one thread per texel of the half-size target, the fog's
// in-scattered light (rgb) and the share of the scene's light that passes it (a). The tone mapping
// composites them over the full-size scene, so that the half-size fog never blurs the scene itself.
#include "Fog.hlsl"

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
    HalfResolutionFog[id.xy] = FogAlongRay(uv);
}
