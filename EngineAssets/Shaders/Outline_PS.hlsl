// An outline around the player's silhouette (t0): pixels next to the silhouette but outside it take the
// outline colour (the tint when one is set), blended by its alpha.
#include "Common.hlsl"

Texture2D Silhouette : register(t0);

float4 main(FullscreenVertex input) : SV_Target
{
    const int2 at = int2(input.Position.xy);
    const float inside = Silhouette.Load(int3(at, 0)).r;
    float around = 0.0;
    [unroll] for (int y = -2; y <= 2; ++y)
    {
        [unroll] for (int x = -2; x <= 2; ++x)
        {
            around = max(around, Silhouette.Load(int3(at + int2(x, y), 0)).r);
        }
    }
    const float edge = saturate(around - inside);
    const float3 colour = TintEnabled != 0 ? TintColor.rgb : float3(1.0, 0.85, 0.3);
    return float4(colour * edge, edge);
}
