// Test shader of the GPU layer: passes triangles through and replaces the stage value with what the
// geometry stage reads.
#include "Common.hlsl"

Texture2D GeometryTex : register(t91);

struct GeometryVertex
{
    float4 Position : SV_Position;
    float2 UV : TEXCOORD0;
    float4 VertexColor : COLOR0;
    float4 StageValue : TEXCOORD5;
};

[maxvertexcount(3)]
void main(triangle GeometryVertex input[3], inout TriangleStream<GeometryVertex> stream)
{
    const float4 texel = GeometryTex.Load(int3(0, 0, 0));
    for (int i = 0; i < 3; ++i)
    {
        GeometryVertex vertex = input[i];
        vertex.StageValue = float4(FogDensity, texel.r, EffectValueB, 1.0);
        stream.Append(vertex);
    }
    stream.RestartStrip();
}
