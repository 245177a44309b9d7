// Test shader of the GPU layer: one render target per resource, so a test can see that each register
// reached the intended GL binding. The inputs are declared in another order than the vertex stage
// writes them: they are matched by semantic.
#include "Common.hlsl"

Texture2D AlbedoTex : register(t2);
Texture2D ErosionTex : register(t67);
Texture2D DirectionalShadowTex : register(t100);

struct PixelInput
{
    float4 StageValue : TEXCOORD5;
    float4 VertexColor : COLOR0;
    float4 Position : SV_Position;
    float2 UV : TEXCOORD0;
};

struct PixelOutput
{
    float4 ClampedTexel : SV_Target0;
    float4 WrappedTexel : SV_Target1;
    float4 Erosion : SV_Target2;
    float4 Shadow : SV_Target3;
    float4 Buffers : SV_Target4;
    float4 VertexColor : SV_Target5;
    float4 StageValue : SV_Target6;
};

PixelOutput main(PixelInput input)
{
    PixelOutput output;
    // AlbedoTex is 2x1: u = 1.25 clamps to the right texel and wraps to the left one.
    output.ClampedTexel = AlbedoTex.Sample(PointClamp, float2(1.25, 0.5));
    output.WrappedTexel = AlbedoTex.Sample(PointWrap, float2(1.25, 0.5));
    output.Erosion = ErosionTex.Sample(TrilinearWrap, input.UV);
    output.Shadow = DirectionalShadowTex.Load(int3(0, 0, 0));
    output.Buffers = float4(BakedLightColor.g, EffectValueA, TintColor.b, Lights[1].Intensity);
    output.VertexColor = input.VertexColor;
    output.StageValue = input.StageValue;
    return output;
}
