// The vertex stage of every full-screen pass: four vertices drawn as a strip cover the target, clockwise
// on screen, with texture coordinates 0, 0 at the top-left corner. Mesh vertex inputs, when a pipeline
// declares them, are not read.
#include "Common.hlsl"

FullscreenVertex main(uint id : SV_VertexID)
{
    return FullscreenCorner(id, 0.0);
}
