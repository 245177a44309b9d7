// Scales the finished frame (t0) up into the back buffer as Upscale_PS.hlsl does, and lays the interface (t1,
// premultiplied alpha, at the client size) over it in the same pass, as the interface's own overlay pass
// would blend it.
#include "Common.hlsl"

Texture2D Frame : register(t0);
Texture2D InterfaceImage : register(t1);

float4 main(FullscreenVertex input) : SV_Target
{
    const float3 frame = Frame.SampleLevel(TrilinearClamp, input.UV, 0).rgb;
    const float4 overlay = InterfaceImage.SampleLevel(PointClamp, input.UV, 0);
    return float4(frame * (1.0 - overlay.a) + overlay.rgb, 1.0);
}
