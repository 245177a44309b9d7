// One direction of a separable 9-tap Gaussian blur of t0: horizontal when the Bloom Buffer's blur step is
// 0, vertical when it is 1.
#include "Common.hlsl"

Texture2D Source : register(t0);

float4 main(FullscreenVertex input) : SV_Target
{
    static const float weights[5] = {0.2270270270, 0.1945945946, 0.1216216216, 0.0540540541, 0.0162162162};
    uint width = 0;
    uint height = 0;
    Source.GetDimensions(width, height);
    const float2 texel = 1.0 / float2(max(width, 1u), max(height, 1u));
    const float2 step = BlurStep == 0 ? float2(texel.x, 0.0) : float2(0.0, texel.y);
    float4 sum = Source.SampleLevel(TrilinearClamp, input.UV, 0) * weights[0];
    [unroll] for (int i = 1; i < 5; ++i)
    {
        sum += Source.SampleLevel(TrilinearClamp, input.UV + step * i, 0) * weights[i];
        sum += Source.SampleLevel(TrilinearClamp, input.UV - step * i, 0) * weights[i];
    }
    return sum;
}
