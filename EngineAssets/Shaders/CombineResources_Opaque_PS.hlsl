// An overlay over the back buffer (the interface's texture): its premultiplied colour is returned as it
// is, for the premultiplied-alpha blend.
#include "Common.hlsl"

Texture2D Overlay : register(t0);

float4 main(FullscreenVertex input) : SV_Target
{
    return Overlay.SampleLevel(PointClamp, input.UV, 0);
}
