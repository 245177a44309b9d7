// Meshes of visual effects (forward, usually additive): an unlit glow of the material's tint, brightest
// where the surface turns away from the eye, fading out as the effect's mesh group plays through
// (EffectValueA, the group's progress, is handed to the item's draw).
#include "MeshShading.hlsl"

float4 main(MeshVertexOutput input, bool frontFace : SV_IsFrontFace) : SV_Target
{
    const float3 normal = normalize(frontFace ? input.Normal : -input.Normal);
    const float3 toEye = normalize(CameraPosition.xyz - input.WorldPosition.xyz);
    const float rim = 1.0 - saturate(abs(dot(normal, toEye)));
    const float fade = 1.0 - saturate(EffectValueA);
    const float glow = (0.35 + rim * rim) * EmissionStrength;
    return float4(Tint.rgb * glow, saturate(Tint.a * Alpha * fade));
}
