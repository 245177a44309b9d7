// The sun's pass with the surfaces' own and ambient light folded in (DeferredLight.hlsl), for a sun that
// casts no dynamic shadow: without the shadow-map lookups.
#define KIV_NO_DYNAMIC_SHADOW
#include "DeferredLight.hlsl"

float4 main(FullscreenVertex input) : SV_Target
{
    return ShadeSunAndAmbient(input);
}
