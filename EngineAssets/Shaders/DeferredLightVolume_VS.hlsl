// The vertex stage of the point and spot light passes: the full-screen quad at the depth of the far end of
// the light's range (record 0 of the light buffer), or at the far plane when the range reaches past it.
// With a GREATER test against the frame's depth the pass then skips every pixel whose geometry lies
// beyond the light's reach as well as the sky; the frame's scissor rectangle cuts the sides.
#include "Common.hlsl"

FullscreenVertex main(uint id : SV_VertexID)
{
    // View depth of the farthest point the light can reach, a little beyond so that rounding never
    // rejects a lit pixel, taken through the projection's depth and w columns.
    const float centreDepth = mul(float4(Lights[0].Position, 1.0), View).z;
    const float reachDepth = (centreDepth + max(Lights[0].Range, 0.0)) * 1.001 + 1.0;
    const float w = reachDepth * Projection[2][3] + Projection[3][3];
    const float depth = w > 0.0 ? (reachDepth * Projection[2][2] + Projection[3][2]) / w : 1.0;
    return FullscreenCorner(id, saturate(depth));
}
