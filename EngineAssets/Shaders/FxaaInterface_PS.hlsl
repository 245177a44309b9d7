// The anti-aliasing pass with the interface laid over the frame as it goes (Fxaa.hlsl).
#define KIV_FXAA_INTERFACE
#include "Fxaa.hlsl"

float4 main(FullscreenVertex input) : SV_Target
{
    return FxaaMain(input);
}
