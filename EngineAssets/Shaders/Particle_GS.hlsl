// Billboard particles, geometry stage: a point becomes a quad facing the camera, its size the particle's
// width and height, turned by the particle's angle about the view direction.
#include "ParticleShading.hlsl"

struct ParticleGeometryInput
{
    float4 ViewPosition : VIEWPOSITION;
    float4 Color : COLOR0;
    float2 Size : SIZE;
    float Angle : ANGLE;
};

[maxvertexcount(4)]
void main(point ParticleGeometryInput input[1], inout TriangleStream<ParticlePixelInput> stream)
{
    const ParticleGeometryInput p = input[0];
    if (p.Size.x <= 0.0 || p.Size.y <= 0.0 || p.Color.a <= 0.0)
    {
        return;
    }
    static const float2 corners[4] = {float2(-1, 1), float2(1, 1), float2(-1, -1), float2(1, -1)};
    float s;
    float c;
    sincos(p.Angle, s, c);
    [unroll] for (int i = 0; i < 4; ++i)
    {
        const float2 corner = corners[i] * p.Size * 0.5;
        const float2 turned = float2(corner.x * c - corner.y * s, corner.x * s + corner.y * c);
        ParticlePixelInput v;
        v.Position = mul(float4(p.ViewPosition.xy + turned, p.ViewPosition.z, 1.0), Projection);
        v.Color = p.Color;
        v.UV = corners[i] * float2(0.5, -0.5) + 0.5;
        stream.Append(v);
    }
    stream.RestartStrip();
}
