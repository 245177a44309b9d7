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
    float2 taps[4];
    FourTaps(input.UV, width, height, taps);
    float3 sum = float3(0, 0, 0);
    [unroll] for (int i = 0; i < 4; ++i)
    {
        sum += BrightPart(SceneLight.SampleLevel(TrilinearClamp, taps[i], 0).rgb);
    }
    return float4(sum * 0.25, 1.0);
}
