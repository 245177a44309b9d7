// Forward items lit by every light with their shadows (ForwardShading.hlsl).
#include "ForwardShading.hlsl"

float4 main(MeshVertexOutput input, bool frontFace : SV_IsFrontFace) : SV_Target
{
    return ShadeForward(input, frontFace);
}
