float4 main(float4 a[2 3]) : SV_Target
{
    return 0;
}
