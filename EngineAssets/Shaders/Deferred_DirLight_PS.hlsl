// The deferred pass of a directional light (sunlight along its direction, shadowed by the directional map and the baked map).
#include "DeferredLight.hlsl"

float4 main(FullscreenVertex input) : SV_Target
{
    return ShadeDeferredLight(input, KIV_LIGHT_DIRECTIONAL);
}
