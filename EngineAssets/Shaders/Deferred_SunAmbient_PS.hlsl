// The sun's pass with the surfaces' own and ambient light folded in (DeferredLight.hlsl), for a sun that
// casts a dynamic shadow.
#include "DeferredLight.hlsl"

float4 main(FullscreenVertex input) : SV_Target
{
    return ShadeSunAndAmbient(input);
}
