// Fast approximate anti-aliasing of the tone-mapped frame ("FlipFlopBackBuffer", t0) into the back buffer:
// edges found by luma contrast are blended along their direction. The FXAA Buffer (1 / client size) is
// bound at b0 in this pass.
#define KIV_FXAA_AT_B0
#include "Common.hlsl"

Texture2D Frame : register(t0);

float Luma(float3 c)
{
    return dot(c, float3(0.299, 0.587, 0.114));
}

float4 main(FullscreenVertex input) : SV_Target
{
    const float2 texel = float2(InverseClientWidth, InverseClientHeight);
    const float2 uv = input.UV;
    const float3 centre = Frame.SampleLevel(PointClamp, uv, 0).rgb;
    const float lumaNw = Luma(Frame.SampleLevel(TrilinearClamp, uv + float2(-1, -1) * texel, 0).rgb);
    const float lumaNe = Luma(Frame.SampleLevel(TrilinearClamp, uv + float2(1, -1) * texel, 0).rgb);
    const float lumaSw = Luma(Frame.SampleLevel(TrilinearClamp, uv + float2(-1, 1) * texel, 0).rgb);
    const float lumaSe = Luma(Frame.SampleLevel(TrilinearClamp, uv + float2(1, 1) * texel, 0).rgb);
    const float lumaM = Luma(centre);
    const float lumaMin = min(lumaM, min(min(lumaNw, lumaNe), min(lumaSw, lumaSe)));
    const float lumaMax = max(lumaM, max(max(lumaNw, lumaNe), max(lumaSw, lumaSe)));
    if (lumaMax - lumaMin < max(0.0312, lumaMax * 0.125))
    {
        return float4(centre, 1.0);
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
    return float4((lumaB < lumaMin || lumaB > lumaMax) ? a : b, 1.0);
}
