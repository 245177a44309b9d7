// Scales the finished frame (t0: tone-mapped and anti-aliased at its own size, below the client size) up
// into the back buffer: one bilinear tap per pixel.
#include "Common.hlsl"

Texture2D Frame : register(t0);

float4 main(FullscreenVertex input) : SV_Target
{
    return float4(Frame.SampleLevel(TrilinearClamp, input.UV, 0).rgb, 1.0);
}
