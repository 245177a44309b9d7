// Forward items that no shadow caster can reach, such as the cloud cards far out in the sky: lit as
// Forward_PS lights them, without the dynamic shadow-map lookups.
#define KIV_NO_DYNAMIC_SHADOW
#include "ForwardShading.hlsl"

float4 main(MeshVertexOutput input, bool frontFace : SV_IsFrontFace) : SV_Target
{
    return ShadeForward(input, frontFace);
}
