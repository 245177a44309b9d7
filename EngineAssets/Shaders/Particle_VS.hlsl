// Billboard particles, vertex stage: each particle as one point in view space with its colour, size and
// angle, for the geometry stage to open into a quad. World is the emitter's world matrix (the identity for
// emitters that work in world space).
#include "ParticleShading.hlsl"

struct ParticleGeometryInput
{
    float4 ViewPosition : VIEWPOSITION;
    float4 Color : COLOR0;
    float2 Size : SIZE;
    float Angle : ANGLE;
};

ParticleGeometryInput main(ParticleVertexInput input)
{
    ParticleGeometryInput output;
    const float4 world = mul(float4(input.Position.xyz, 1.0), World);
    output.ViewPosition = mul(world, View);
    output.Color = input.Color * input.ChannelMask;
    output.Size = input.Size * Shape.x;
    output.Angle = input.Angle;
    return output;
}
