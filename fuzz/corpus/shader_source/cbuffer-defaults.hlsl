cbuffer MaterialBuffer : register(b3)
{
    float4 Tint = {1, 0, 0, 1};
    float Gloss = 0.5;
    float3 Axis = float3(0, 1, -1);
    float2x2 Turn = 1;
    bool Lit = true;
};

float4 main(float4 position : SV_Position) : SV_Target
{
    return Lit ? Tint * Gloss + float4(Axis, 0) + Turn[0].xyxy : position;
}
