// The vertex stage of every full-screen pass: four vertices drawn as a strip cover the target, clockwise
// on screen, with texture coordinates 0, 0 at the top-left corner. Mesh vertex inputs, when a pipeline
// declares them, are not read.
#include "Common.hlsl"

FullscreenVertex main(uint id : SV_VertexID)
{
    FullscreenVertex output;
    const float2 corner = float2(id & 1, (id >> 1) & 1);  // (0,0) (1,0) (0,1) (1,1)
    output.UV = corner;
    output.Position = float4(corner.x * 2.0 - 1.0, 1.0 - corner.y * 2.0, 0.0, 1.0);
    return output;
}
