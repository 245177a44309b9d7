// The vertex stage of every mesh: skinning through the Animation Buffer, the instance's world matrix and
// the frame's camera (or, in the shadow passes, the light's view and projection).
#include "MeshShading.hlsl"

MeshVertexOutput main(MeshVertexInput input)
{
    return TransformMeshVertex(input);
}
