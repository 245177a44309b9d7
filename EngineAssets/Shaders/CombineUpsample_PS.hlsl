// Adds the blurred bright light (t0, half the scene's size) onto the lit scene (additive blend): the
// resampler's four-tap up-scale of it, then the Bloom Buffer's strength and saturation (Bloom.hlsl). The
// same as the resampler's pass up to the scene's size followed by the plain combine, without the
// full-size pass between them.
#include "Bloom.hlsl"

Texture2D Bloom : register(t0);

float4 main(FullscreenVertex input) : SV_Target
{
    uint width = 0;
    uint height = 0;
    Bloom.GetDimensions(width, height);
    float2 taps[4];
    FourTaps(input.UV, width, height, taps);
    float3 sum = float3(0, 0, 0);
    [unroll] for (int i = 0; i < 4; ++i)
    {
        sum += Bloom.SampleLevel(TrilinearClamp, taps[i], 0).rgb;
    }
    return float4(BloomLight(sum * 0.25), 1.0);
}
