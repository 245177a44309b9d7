// Fast approximate anti-aliasing of the tone-mapped frame ("FlipFlopBackBuffer", t0, at the client size)
// into the back buffer: edges found by luma contrast are blended along their direction. The FXAA Buffer
// (1 / client size) is bound at b0 in this pass. With KIV_FXAA_INTERFACE the interface (t1, premultiplied
// alpha, at the client size) is laid over the result in the same pass, as its own overlay pass would blend
// it, so that a frame drawn at the client size pays for one full-size pass here and not two.
#ifndef KIV_FXAA_HLSL
#define KIV_FXAA_HLSL

#define KIV_FXAA_AT_B0
#include "Common.hlsl"

Texture2D Frame : register(t0);
#ifdef KIV_FXAA_INTERFACE
Texture2D InterfaceImage : register(t1);
#endif

float Luma(float3 c)
{
    return dot(c, float3(0.299, 0.587, 0.114));
}

// The texel a whole number of texels from the pixel's, clamped to the frame as the clamping sampler would:
// the corners lie on texel centres, where a filtered tap reads that one texel at four times the cost.
float CornerLuma(int2 pixel, int2 offset, int2 last)
{
    return Luma(Frame.Load(int3(clamp(pixel + offset, int2(0, 0), last), 0)).rgb);
}

float3 Antialias(FullscreenVertex input)
{
    const float2 texel = float2(InverseClientWidth, InverseClientHeight);
    const float2 uv = input.UV;
    const int2 pixel = int2(input.Position.xy);
    const int2 last = int2(round(1.0 / texel)) - 1;
    const float3 centre = Frame.Load(int3(clamp(pixel, int2(0, 0), last), 0)).rgb;
    const float lumaNw = CornerLuma(pixel, int2(-1, -1), last);
    const float lumaNe = CornerLuma(pixel, int2(1, -1), last);
    const float lumaSw = CornerLuma(pixel, int2(-1, 1), last);
    const float lumaSe = CornerLuma(pixel, int2(1, 1), last);
    const float lumaM = Luma(centre);
    const float lumaMin = min(lumaM, min(min(lumaNw, lumaNe), min(lumaSw, lumaSe)));
    const float lumaMax = max(lumaM, max(max(lumaNw, lumaNe), max(lumaSw, lumaSe)));
    if (lumaMax - lumaMin < max(0.0312, lumaMax * 0.125))
    {
        return centre;
    }
    float2 direction = float2(-((lumaNw + lumaNe) - (lumaSw + lumaSe)), (lumaNw + lumaSw) - (lumaNe + lumaSe));
    const float reduce = max((lumaNw + lumaNe + lumaSw + lumaSe) * 0.25 * 0.125, 1.0 / 128.0);
    const float scale = 1.0 / (min(abs(direction.x), abs(direction.y)) + reduce);
    direction = clamp(direction * scale, -8.0, 8.0) * texel;
    const float3 a = 0.5 * (Frame.SampleLevel(TrilinearClamp, uv + direction * (1.0 / 3.0 - 0.5), 0).rgb +
                            Frame.SampleLevel(TrilinearClamp, uv + direction * (2.0 / 3.0 - 0.5), 0).rgb);
    const float3 b = a * 0.5 + 0.25 * (Frame.SampleLevel(TrilinearClamp, uv - direction * 0.5, 0).rgb +
                                       Frame.SampleLevel(TrilinearClamp, uv + direction * 0.5, 0).rgb);
    const float lumaB = Luma(b);
    return (lumaB < lumaMin || lumaB > lumaMax) ? a : b;
}

float4 FxaaMain(FullscreenVertex input)
{
    const float3 colour = Antialias(input);
#ifdef KIV_FXAA_INTERFACE
    const float4 overlay = InterfaceImage.SampleLevel(PointClamp, input.UV, 0);
    return float4(colour * (1.0 - overlay.a) + overlay.rgb, 1.0);
#else
    return float4(colour, 1.0);
#endif
}

#endif  // KIV_FXAA_HLSL
