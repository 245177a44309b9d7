// What the bloom chain's own passes compute: the bright part of the lit scene and the light the blurred
// bright part adds back, each also at a size other than its input's (the bright part at half the lit
// scene's size from four bilinear taps half a source texel around the pixel, which average each 2 x 2
// block of texels), so that the chain needs no separate resampling pass for them.
#ifndef KIV_BLOOM_HLSL
#define KIV_BLOOM_HLSL

#include "Common.hlsl"

// Light above the Bloom Buffer's threshold (in luminance), kept with its colour, with a soft knee so that
// the bloom fades in rather than switching on.
float3 BrightPart(float3 light)
{
    const float luminance = dot(light, float3(0.2126, 0.7152, 0.0722));
    const float threshold = max(BloomThreshold, 0.0);
    const float knee = max(threshold * 0.5, 1e-4);
    const float soft = clamp(luminance - threshold + knee, 0.0, 2.0 * knee);
    const float weight = max(soft * soft / (4.0 * knee), luminance - threshold) / max(luminance, 1e-4);
    return light * saturate(weight);
}

// The blurred bright light scaled by the Bloom Buffer's strength and made more or less colourful by its
// saturation.
float3 BloomLight(float3 blurred)
{
    const float3 bloom = blurred * BloomStrength;
    const float luminance = dot(bloom, float3(0.2126, 0.7152, 0.0722));
    return max(lerp(luminance.xxx, bloom, BloomSaturation), 0.0);
}

// The four tap positions half a texel of a source of that size around uv.
void FourTaps(float2 uv, uint width, uint height, out float2 taps[4])
{
    const float2 texel = 0.5 / float2(max(width, 1u), max(height, 1u));
    taps[0] = uv + float2(-texel.x, -texel.y);
    taps[1] = uv + float2(texel.x, -texel.y);
    taps[2] = uv + float2(-texel.x, texel.y);
    taps[3] = uv + float2(texel.x, texel.y);
}

#endif  // KIV_BLOOM_HLSL
