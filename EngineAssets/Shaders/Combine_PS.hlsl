// Adds the blurred bright light (t0) onto the lit scene (additive blend), scaled by the Bloom Buffer's
// strength and made more or less colourful by its saturation.
#include "Common.hlsl"

Texture2D Bloom : register(t0);

float4 main(FullscreenVertex input) : SV_Target
{
    const float3 bloom = Bloom.SampleLevel(TrilinearClamp, input.UV, 0).rgb * BloomStrength;
    const float luminance = dot(bloom, float3(0.2126, 0.7152, 0.0722));
    return float4(max(lerp(luminance.xxx, bloom, BloomSaturation), 0.0), 1.0);
}
