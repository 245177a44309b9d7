// Adds the blurred bright light (t0) onto the lit scene (additive blend), scaled by the Bloom Buffer's
// strength and made more or less colourful by its saturation (Bloom.hlsl).
#include "Bloom.hlsl"

Texture2D Bloom : register(t0);

float4 main(FullscreenVertex input) : SV_Target
{
    return float4(BloomLight(Bloom.SampleLevel(TrilinearClamp, input.UV, 0).rgb), 1.0);
}
