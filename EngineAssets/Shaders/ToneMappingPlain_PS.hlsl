// The tone mapping of a normal frame without the charge effect and without a grading table: no speed
// lines, no grading, no debug views (ToneMapping.hlsl).
#define KIV_NO_CHARGE_EFFECT
#define KIV_NO_GRADING
#define KIV_NORMAL_VIEW_ONLY
#include "ToneMapping.hlsl"

float4 main(FullscreenVertex input) : SV_Target
{
    return ToneMap(input);
}
