// The bright part of the lit scene (t0) for bloom (Bloom.hlsl), at the scene's size.
#include "Bloom.hlsl"

Texture2D SceneLight : register(t0);

float4 main(FullscreenVertex input) : SV_Target
{
    return float4(BrightPart(SceneLight.SampleLevel(TrilinearClamp, input.UV, 0).rgb), 1.0);
}
