// Billboard particles, pixel stage: a round spot of the particle's colour whose edge falls off with
// Shape.y, brightened by EmissionStrength.
#include "ParticleShading.hlsl"

float4 main(ParticlePixelInput input) : SV_Target
{
    const float distance = length(input.UV * 2.0 - 1.0);
    const float spot = pow(saturate(1.0 - distance), max(Shape.y, 0.01));
    const float4 colour = input.Color * Tint;
    return float4(colour.rgb * EmissionStrength, saturate(colour.a * spot));
}
