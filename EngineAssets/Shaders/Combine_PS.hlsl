// Adds the blurred bright light (t0) onto the lit scene (additive blend): scaled by the Bloom Buffer's
// second parameter (strength) and saturated by its third.
#include "Common.hlsl"

Texture2D Bloom : register(t0);

float4 main(FullscreenVertex input) : SV_Target
{
    const float3 bloom = Bloom.SampleLevel(TrilinearClamp, input.UV, 0).rgb * BloomParameter1;
    const float luminance = dot(bloom, float3(0.2126, 0.7152, 0.0722));
    return float4(max(lerp(luminance.xxx, bloom, BloomParameter2), 0.0), 1.0);
}
