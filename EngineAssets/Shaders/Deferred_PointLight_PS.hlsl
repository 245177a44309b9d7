// The deferred pass of a point light (light falling off to its range, shadowed by its cube map).
#include "DeferredLight.hlsl"

float4 main(FullscreenVertex input) : SV_Target
{
    return ShadeDeferredLight(input, KIV_LIGHT_POINT);
}
