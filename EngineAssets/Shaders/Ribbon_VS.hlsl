// Ribbons, vertex stage: each point of the trail (a line list with adjacency: previous, start, end, next)
// with its world position, width, colour and coordinate along the ribbon. Ribbon points are world
// positions; World is the identity for ribbons that work in world space.
#include "ParticleShading.hlsl"

struct RibbonGeometryInput
{
    float4 WorldPosition : WORLDPOSITION;
    float4 Color : COLOR0;
    float Width : WIDTH;
    float Along : ALONG;
};

RibbonGeometryInput main(ParticleVertexInput input)
{
    RibbonGeometryInput output;
    output.WorldPosition = mul(float4(input.Position.xyz, 1.0), World);
    output.Color = input.Color * input.ChannelMask;
    output.Width = input.Custom.x * Shape.x;
    output.Along = input.Custom.y;
    return output;
}
