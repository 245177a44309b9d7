// Volumetric fog into "HalfResVolumetricTex" by a full-screen pass over it: the fog's in-scattered light (rgb)
// and the share of the scene's light that passes it (a), as the compute shader of the same pipeline writes
// them. The frame draws this one: the software rasteriser shades a draw faster than a dispatch.
#include "Fog.hlsl"

float4 main(FullscreenVertex input) : SV_Target
{
    return FogAlongRay(input.UV);
}
