// The anti-aliasing pass (Fxaa.hlsl).
#include "Fxaa.hlsl"

float4 main(FullscreenVertex input) : SV_Target
{
    return FxaaMain(input);
}
