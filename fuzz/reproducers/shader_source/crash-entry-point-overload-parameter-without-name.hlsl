float4 main(float4 p : SV_Position) : SV_Target { return p; }
float4 main(float2) { return 0; }
