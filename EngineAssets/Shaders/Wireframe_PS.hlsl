// The wireframe view: each object's lines in a colour of its own (its tint when it has one), lit by their
// facing so that the shape reads, fading with distance.
#include "Common.hlsl"

struct WireframeVertex
{
    float4 Position : SV_Position;
    float4 WorldPosition : WORLDPOSITION;
    float3 Normal : NORMAL;
};

float3 ObjectColour(int id)
{
    const uint h = uint(id) * 2654435761u;
    return float3((h >> 8) & 255, (h >> 16) & 255, (h >> 24) & 255) / 255.0 * 0.6 + 0.4;
}

float4 main(WireframeVertex input) : SV_Target
{
    const float3 colour = TintEnabled != 0 ? TintColor.rgb : ObjectColour(ObjectId);
    const float3 toEye = normalize(CameraPosition.xyz - input.WorldPosition.xyz);
    const float facing = 0.55 + 0.45 * abs(dot(normalize(input.Normal), toEye));
    const float fade = 1.0 / (1.0 + distance(CameraPosition.xyz, input.WorldPosition.xyz) * 0.0002);
    return float4(colour * facing * lerp(0.5, 1.0, fade), 1.0);
}
