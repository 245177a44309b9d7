// Test shader of the GPU layer: row-vector transform and resources read in the vertex stage.
#include "Common.hlsl"

Texture2D VertexTex : register(t8);

struct VertexInput
{
    float3 Position : POSITION;
    float2 UV : TEXCOORD0;
};

struct VertexOutput
{
    float4 Position : SV_Position;
    float2 UV : TEXCOORD0;
    float4 VertexColor : COLOR0;
    float4 StageValue : TEXCOORD5;
};

VertexOutput main(VertexInput input)
{
    VertexOutput output;
    output.Position = mul(float4(input.Position, 1.0), World);
    output.UV = input.UV;
    output.VertexColor = VertexTex.SampleLevel(TrilinearClamp, float2(0.5, 0.5), 0);
    output.StageValue = float4(ObjectParameter, Health, Mana, 1.0);
    return output;
}
