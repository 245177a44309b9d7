// A texture added over the target, weighted by its own alpha (additive blend).
#include "Common.hlsl"

Texture2D Source : register(t0);

float4 main(FullscreenVertex input) : SV_Target
{
    const float4 texel = Source.SampleLevel(TrilinearClamp, input.UV, 0);
    return float4(texel.rgb, saturate(texel.a));
}
