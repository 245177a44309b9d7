// The tone mapping of the frame while the charge effect is off: no speed lines (ToneMapping.hlsl).
#define KIV_NO_CHARGE_EFFECT
#include "ToneMapping.hlsl"

float4 main(FullscreenVertex input) : SV_Target
{
    return ToneMap(input);
}
