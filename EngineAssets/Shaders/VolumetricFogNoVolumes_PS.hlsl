// The fog pass of a frame without fog volumes (VolumetricFog_PS.hlsl): the same fog, without the volume
// loop, whose body the software rasteriser would run once for every step even with no volume to visit.
#define KIV_FOG_NO_VOLUMES
#include "Fog.hlsl"

float4 main(FullscreenVertex input) : SV_Target
{
    return FogAlongRay(input.UV);
}
