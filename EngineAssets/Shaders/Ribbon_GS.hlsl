// Ribbons, geometry stage: one segment (with its neighbours) becomes a quad across the trail, turned to
// face the camera. The side at each end is taken across the trail's direction there (from the previous to
// the end point at the start, from the start to the next point at the end), so that neighbouring quads
// meet without gaps.
#include "ParticleShading.hlsl"

struct RibbonGeometryInput
{
    float4 WorldPosition : WORLDPOSITION;
    float4 Color : COLOR0;
    float Width : WIDTH;
    float Along : ALONG;
};

float3 SideAt(float3 position, float3 direction)
{
    const float3 toEye = CameraPosition.xyz - position;
    const float3 side = cross(direction, toEye);
    const float length2 = dot(side, side);
    return length2 > 1e-12 ? side * rsqrt(length2) : float3(0, 0, 0);
}

float3 DirectionOr(float3 from, float3 to, float3 fallback)
{
    const float3 d = to - from;
    return dot(d, d) > 1e-12 ? d : fallback;
}

ParticlePixelInput Corner(RibbonGeometryInput p, float3 side, float across)
{
    ParticlePixelInput v;
    const float3 position = p.WorldPosition.xyz + side * (across - 0.5) * p.Width;
    v.Position = mul(mul(float4(position, 1.0), View), Projection);
    v.Color = p.Color;
    v.UV = float2(p.Along, across);
    return v;
}

[maxvertexcount(4)]
void main(lineadj RibbonGeometryInput input[4], inout TriangleStream<ParticlePixelInput> stream)
{
    const float3 previous = input[0].WorldPosition.xyz;
    const float3 start = input[1].WorldPosition.xyz;
    const float3 end = input[2].WorldPosition.xyz;
    const float3 next = input[3].WorldPosition.xyz;
    const float3 segment = end - start;
    if (dot(segment, segment) <= 1e-12)
    {
        return;  // points laid on top of each other draw nothing
    }
    const float3 startSide = SideAt(start, DirectionOr(previous, end, segment));
    const float3 endSide = SideAt(end, DirectionOr(start, next, segment));
    stream.Append(Corner(input[1], startSide, 0.0));
    stream.Append(Corner(input[1], startSide, 1.0));
    stream.Append(Corner(input[2], endSide, 0.0));
    stream.Append(Corner(input[2], endSide, 1.0));
    stream.RestartStrip();
}
