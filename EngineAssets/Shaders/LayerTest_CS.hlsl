// Test shader of the GPU layer: a compute stage reading a texture and constant buffers and writing an
// unordered-access view.
#include "Common.hlsl"

Texture2D<float4> ComputeInput : register(t1);
RWTexture2D<float4> ComputeOutput : register(u0);

[numthreads(2, 2, 1)]
void main(uint3 id : SV_DispatchThreadID)
{
    const float4 texel = ComputeInput.Load(int3(id.xy, 0));
    ComputeOutput[id.xy] = float4(texel.r, texel.g, TotalTime, FogHeight + float(id.x + 2 * id.y));
}
