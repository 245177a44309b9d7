// Object picking: the drawn object's id in the low three bytes of the target, alpha 1.
#include "Common.hlsl"

float4 main(float4 position : SV_Position) : SV_Target
{
    const uint id = uint(ObjectId);
    return float4(float(id & 255u), float((id >> 8) & 255u), float((id >> 16) & 255u), 255.0) / 255.0;
}
