// The shadow passes write depth only; cut-out texels (albedo alpha below one half) and dissolved parts of
// items whose effect is active cast no shadow.
#include "MeshShading.hlsl"

void main(MeshVertexOutput input)
{
    clip(AlbedoTexture.Sample(TrilinearWrap, input.UV).a - 0.5);
    ErosionEdge(input.UV);
}
