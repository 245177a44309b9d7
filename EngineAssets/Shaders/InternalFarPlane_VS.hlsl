// The vertex stage of the full-screen passes tested against the frame's depth: the four corners of
// InternalFullTexture_VS at the far plane (depth 1), so that a GREATER test passes where geometry was drawn
// and a LESS_EQUAL test where the depth kept its cleared far value.
#include "Common.hlsl"

FullscreenVertex main(uint id : SV_VertexID)
{
    FullscreenVertex output;
    const float2 corner = float2(id & 1, (id >> 1) & 1);  // (0,0) (1,0) (0,1) (1,1)
    output.UV = corner;
    output.Position = float4(corner.x * 2.0 - 1.0, 1.0 - corner.y * 2.0, 1.0, 1.0);
    return output;
}
