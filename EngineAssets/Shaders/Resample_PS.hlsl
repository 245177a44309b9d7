// Scales a texture (t0) to the target's size: four bilinear taps around each pixel centre, so that
// halving sizes average every source texel.
#include "Common.hlsl"

Texture2D Source : register(t0);

float4 main(FullscreenVertex input) : SV_Target
{
    uint width = 0;
    uint height = 0;
    Source.GetDimensions(width, height);
    const float2 texel = 0.5 / float2(max(width, 1u), max(height, 1u));
    const float4 sum = Source.SampleLevel(TrilinearClamp, input.UV + float2(-texel.x, -texel.y), 0) +
                       Source.SampleLevel(TrilinearClamp, input.UV + float2(texel.x, -texel.y), 0) +
                       Source.SampleLevel(TrilinearClamp, input.UV + float2(-texel.x, texel.y), 0) +
                       Source.SampleLevel(TrilinearClamp, input.UV + float2(texel.x, texel.y), 0);
    return sum * 0.25;
}
