// "SceneDepth" from the G-buffer: the view-space depth of each pixel (x) and whether geometry covers it
// (y); uncovered pixels lie at the far end. Read by the ambient-occlusion and fog passes.
#include "GBuffer.hlsl"

float2 main(FullscreenVertex input) : SV_Target
{
    const float4 position = GBufferWorldPosition.Load(int3(input.Position.xy, 0));
    if (position.w < 0.5)
    {
        return float2(65504.0, 0.0);
    }
    const float4 viewPosition = mul(float4(position.xyz, 1.0), View);
    return float2(viewPosition.z, 1.0);
}
