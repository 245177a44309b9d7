// The bright part of the lit scene (t0) for bloom, drawn straight into a target of half the scene's size:
// the bright part of each of the four scene texels under a pixel, averaged. The same as the bright pass at
// the scene's size followed by the resampler's halving, without the full-size pass between them.
#include "Bloom.hlsl"

Texture2D SceneLight : register(t0);

float4 main(FullscreenVertex input) : SV_Target
{
    uint width = 0;
    uint height = 0;
    SceneLight.GetDimensions(width, height);
    const float2 texel = HalfTexel(width, height);
    float3 sum = BrightPart(SceneLight.SampleLevel(TrilinearClamp, input.UV + float2(-texel.x, -texel.y), 0).rgb);
    sum += BrightPart(SceneLight.SampleLevel(TrilinearClamp, input.UV + float2(texel.x, -texel.y), 0).rgb);
    sum += BrightPart(SceneLight.SampleLevel(TrilinearClamp, input.UV + float2(-texel.x, texel.y), 0).rgb);
    sum += BrightPart(SceneLight.SampleLevel(TrilinearClamp, input.UV + float2(texel.x, texel.y), 0).rgb);
    return float4(sum * 0.25, 1.0);
}
