// The sky of a normal frame where no geometry was drawn (the pass's depth test picks those pixels): the
// skybox along the pixel's view ray, written opaque into "HDRTex" before the sun's pass lights the rest.
#include "Lighting.hlsl"

float4 main(FullscreenVertex input) : SV_Target
{
    return float4(SkyboxCube.SampleLevel(TrilinearClamp, ViewRayDirection(input.UV), 0).rgb, 1.0);
}
