// Ribbons, pixel stage: the point's colour, soft toward both edges of the strip (Shape.y sets the falloff),
// brightened by EmissionStrength.
#include "ParticleShading.hlsl"

float4 main(ParticlePixelInput input) : SV_Target
{
    const float across = 1.0 - abs(input.UV.y * 2.0 - 1.0);
    const float edge = pow(saturate(across), max(Shape.y, 0.01) * 0.5);
    const float4 colour = input.Color * Tint;
    return float4(colour.rgb * EmissionStrength, saturate(colour.a * edge));
}
