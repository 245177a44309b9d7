// Object picking: the drawn part's sub-object id in the low three bytes (99999 for objects without parts
// reads as none: zero), alpha 1.
#include "Common.hlsl"

float4 main(float4 position : SV_Position) : SV_Target
{
    const uint id = SubObjectId == 99999 ? 0u : uint(SubObjectId);
    return float4(float(id & 255u), float((id >> 8) & 255u), float((id >> 16) & 255u), 255.0) / 255.0;
}
