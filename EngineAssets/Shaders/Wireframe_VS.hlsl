// The wireframe view's vertex stage: the mesh vertex placed as in the frame, skinned when it is.
#include "MeshShading.hlsl"

struct WireframeVertex
{
    float4 Position : SV_Position;
    float4 WorldPosition : WORLDPOSITION;
    float3 Normal : NORMAL;
};

WireframeVertex main(MeshVertexInput input)
{
    const MeshVertexOutput transformed = TransformMeshVertex(input);
    WireframeVertex output;
    output.Position = transformed.Position;
    output.WorldPosition = transformed.WorldPosition;
    output.Normal = transformed.Normal;
    return output;
}
