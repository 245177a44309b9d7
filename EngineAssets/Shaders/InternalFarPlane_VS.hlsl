// The vertex stage of the full-screen passes tested against the frame's depth: the four corners of
// InternalFullTexture_VS at the far plane (depth 1), so that a GREATER test passes where geometry was drawn
// and a LESS_EQUAL test where the depth kept its cleared far value.
#include "Common.hlsl"

FullscreenVertex main(uint id : SV_VertexID)
{
    return FullscreenCorner(id, 1.0);
}
