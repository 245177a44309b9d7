// Scales the finished frame ("FlipFlopBackBuffer", t0), drawn below the client size, up into the back
// buffer: one bilinear tap per pixel, which also softens the edges the anti-aliasing would otherwise treat.
#include "Common.hlsl"

Texture2D Frame : register(t0);

float4 main(FullscreenVertex input) : SV_Target
{
    return float4(Frame.SampleLevel(TrilinearClamp, input.UV, 0).rgb, 1.0);
}
