// The bright part of the lit scene (t0) for bloom: light above the threshold (the Bloom Buffer's first
// parameter, in luminance), kept with its colour, softened at the threshold.
#include "Common.hlsl"

Texture2D SceneLight : register(t0);

float4 main(FullscreenVertex input) : SV_Target
{
    const float3 light = SceneLight.SampleLevel(TrilinearClamp, input.UV, 0).rgb;
    const float luminance = dot(light, float3(0.2126, 0.7152, 0.0722));
    const float threshold = max(BloomParameter0, 0.0);
    const float knee = max(threshold * 0.5, 1e-4);
    const float soft = clamp(luminance - threshold + knee, 0.0, 2.0 * knee);
    const float weight = max(soft * soft / (4.0 * knee), luminance - threshold) / max(luminance, 1e-4);
    return float4(light * saturate(weight), 1.0);
}
