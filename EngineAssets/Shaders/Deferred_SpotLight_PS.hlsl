// The deferred pass of a spot light (a cone between its inner and outer angles, shadowed by its map).
#include "DeferredLight.hlsl"

float4 main(FullscreenVertex input) : SV_Target
{
    return ShadeDeferredLight(input, KIV_LIGHT_SPOT);
}
