// Volumetric fog at full size in a pixel pass: the same fog as the compute pass, for a pipeline drawn
// without compute.
#include "Fog.hlsl"

Texture2D SceneLight : register(t0);

float4 main(FullscreenVertex input) : SV_Target
{
    const float4 fog = FogAlongRay(input.UV);
    const float3 scene = SceneLight.SampleLevel(TrilinearClamp, input.UV, 0).rgb;
    return float4(fog.rgb - scene * (1.0 - fog.a), 1.0);
}
