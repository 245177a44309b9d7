// The bright part of the lit scene (t0) for bloom: light above the Bloom Buffer's threshold (in luminance),
// kept with its colour, with a soft knee so that the bloom fades in rather than switching on.
#include "Common.hlsl"

Texture2D SceneLight : register(t0);

float4 main(FullscreenVertex input) : SV_Target
{
    const float3 light = SceneLight.SampleLevel(TrilinearClamp, input.UV, 0).rgb;
    const float luminance = dot(light, float3(0.2126, 0.7152, 0.0722));
    const float threshold = max(BloomThreshold, 0.0);
    const float knee = max(threshold * 0.5, 1e-4);
    const float soft = clamp(luminance - threshold + knee, 0.0, 2.0 * knee);
    const float weight = max(soft * soft / (4.0 * knee), luminance - threshold) / max(luminance, 1e-4);
    return float4(light * saturate(weight), 1.0);
}
