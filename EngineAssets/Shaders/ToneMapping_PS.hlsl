// The tone mapping of the frame, speed lines of the charge effect included (ToneMapping.hlsl).
#include "ToneMapping.hlsl"

float4 main(FullscreenVertex input) : SV_Target
{
    return ToneMap(input);
}
