// The final colour of the frame from "HDRTex" (t0): the bloom's blurred bright light (t4, "halfTex", half
// the frame's size) is added to it, the volumetric fog (t2, drawn at a fraction of the frame's size) is
// composited over it, the charge effect's speed lines (t3) brighten the edges, a filmic
// curve maps the light to 0..1, the grading table (t1, a 256 x 16 strip of 16 slices of 16 x 16) is applied
// when one is bound, and the result is encoded for the sRGB display. Without KIV_NO_CHARGE_EFFECT the speed
// lines are compiled in: the software rasteriser pays for them on every pixel even while the effect is off,
// so the frame picks the variant without them then. For the same reason KIV_NO_GRADING leaves out the
// grading (for frames without a table) and KIV_NORMAL_VIEW_ONLY the debug views (for normal frames).
// Debug mode 10 shows the light without the curve, grading or encoding; modes 1 to 8 show their property
// unchanged.
#ifndef KIV_TONE_MAPPING_HLSL
#define KIV_TONE_MAPPING_HLSL

#include "Bloom.hlsl"

Texture2D SceneLight : register(t0);
Texture2D ColourGradingTable : register(t1);
Texture2D VolumetricLight : register(t2);
Texture2D SpeedLines : register(t3);
Texture2D BloomBlur : register(t4);

float3 FilmicCurve(float3 x)
{
    // Narkowicz's fit of the ACES reference curve.
    return saturate((x * (2.51 * x + 0.03)) / (x * (2.43 * x + 0.59) + 0.14));
}

float3 LinearToSrgb(float3 c)
{
    c = saturate(c);
    return lerp(1.055 * pow(c, 1.0 / 2.4) - 0.055, c * 12.92, step(c, 0.0031308));
}

float3 Grade(float3 colour)
{
    uint width = 0;
    uint height = 0;
    ColourGradingTable.GetDimensions(width, height);
    if (width < 16 || height < 2 || width != height * height)
    {
        return colour;  // no table: an empty slot reads as 1 x 1
    }
    const float size = float(height);
    const float slice = colour.b * (size - 1.0);
    const float lower = floor(slice);
    const float2 inSlice = (colour.rg * (size - 1.0) + 0.5) / float2(width, height);
    const float2 a = float2(inSlice.x + lower / size, inSlice.y);
    const float2 b = float2(inSlice.x + min(lower + 1.0, size - 1.0) / size, inSlice.y);
    return lerp(ColourGradingTable.SampleLevel(TrilinearClamp, a, 0).rgb,
                ColourGradingTable.SampleLevel(TrilinearClamp, b, 0).rgb, slice - lower);
}

float4 ToneMap(FullscreenVertex input)
{
    float3 light = SceneLight.SampleLevel(PointClamp, input.UV, 0).rgb;
#ifndef KIV_NORMAL_VIEW_ONLY
    if (DebugMode == KIV_MODE_NO_GRADING)
    {
        return float4(saturate(light), 1.0);
    }
    if (DebugMode >= KIV_MODE_ALBEDO && DebugMode <= KIV_MODE_TANGENT_NORMALS)
    {
        return float4(saturate(light), 1.0);  // already display values
    }
    if (DebugMode == 0)
#endif
    {
        // The bloom of a normal frame (the other frames leave the slot empty), scaled up by one bilinear tap:
        // added here, it needs no pass of its own over the lit scene. Blurred as it is, it shows no
        // difference from a wider up-scale, which would cost three more taps on every pixel of the frame.
        light += BloomLight(BloomBlur.SampleLevel(TrilinearClamp, input.UV, 0).rgb);
        // The fog path's volumetric light: in-scattered light and transmittance (the other paths leave
        // the slot empty). The fog is drawn at a fraction of the frame's size; four bilinear taps half a
        // fog texel around the pixel scale it up smoothly, as a resampling pass to the frame's size would.
        uint fogWidth = 0;
        uint fogHeight = 0;
        VolumetricLight.GetDimensions(fogWidth, fogHeight);
        const float2 texel = 0.5 / float2(max(fogWidth, 1u), max(fogHeight, 1u));
        const float4 fog = (VolumetricLight.SampleLevel(TrilinearClamp, input.UV + float2(-texel.x, -texel.y), 0) +
                            VolumetricLight.SampleLevel(TrilinearClamp, input.UV + float2(texel.x, -texel.y), 0) +
                            VolumetricLight.SampleLevel(TrilinearClamp, input.UV + float2(-texel.x, texel.y), 0) +
                            VolumetricLight.SampleLevel(TrilinearClamp, input.UV + float2(texel.x, texel.y), 0)) *
                           0.25;
        light = light * fog.a + fog.rgb;
    }
#ifndef KIV_NO_CHARGE_EFFECT
    if (ChargeEffect > 0.0)
    {
        const float2 centred = input.UV - 0.5;
        const float edge = saturate(length(centred) * 2.0 - 0.35);
        const float2 polar = float2(atan2(centred.y, centred.x) / (2.0 * KIV_PI) + 0.5, TotalTime * 2.0);
        light += SpeedLines.SampleLevel(TrilinearWrap, polar, 0).rgb * edge * ChargeEffect;
    }
#endif
#ifdef KIV_NO_GRADING
    return float4(LinearToSrgb(FilmicCurve(light)), 1.0);
#else
    return float4(LinearToSrgb(Grade(FilmicCurve(light))), 1.0);
#endif
}

#endif  // KIV_TONE_MAPPING_HLSL
