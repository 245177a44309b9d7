float4 main(float4 Kposition : SV_Position) : SV_Target
{
    return true ? 1 : position;
}
