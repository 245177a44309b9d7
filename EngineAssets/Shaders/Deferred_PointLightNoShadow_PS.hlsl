// The deferred pass of a point light that casts no dynamic shadow: the same light without the shadow-map
// lookups, which the software rasteriser would otherwise run for every pixel.
#define KIV_NO_DYNAMIC_SHADOW
#include "DeferredLight.hlsl"

float4 main(FullscreenVertex input) : SV_Target
{
    return ShadeDeferredLight(input, KIV_LIGHT_POINT);
}
