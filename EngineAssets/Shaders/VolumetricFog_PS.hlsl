// Volumetric fog at full size in a pixel pass: the same fog as the compute pass, for a pipeline drawn
// without compute.
#include "Fog.hlsl"

float4 main(FullscreenVertex input) : SV_Target
{
    return FogAlongRay(input.UV);
}
