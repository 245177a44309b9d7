// The player's silhouette: white where the player's own object is drawn, nothing elsewhere.
#include "Common.hlsl"

float4 main(float4 position : SV_Position) : SV_Target
{
    clip(ObjectId == PlayerObjectId ? 1.0 : -1.0);
    return float4(1, 1, 1, 1);
}
