// The default materials' geometry stage, with two roles:
// - in every pass but one it passes the triangle through (the command list leaves it unbound there, since
//   the software rasteriser shades this stage on one thread for every triangle);
// - in the shadow pass of a point light it draws the triangle into all six faces of the cube map (layers
//   +X, -X, +Y, -Y, +Z, -Z), each seen from the light with the light's 90-degree projection. That pass
//   is recognised by its light buffer: one record that holds only the light's position (no colour, no
//   intensity, the identity as shadow matrix), which no light of a lit pass ever gives.
#include "MeshShading.hlsl"

struct GeometryOutput
{
    float4 Position : SV_Position;
    float4 WorldPosition : WORLDPOSITION;
    float4 Color : COLOR0;
    float3 Normal : NORMAL;
    float3 Tangent : TANGENT;
    float3 Binormal : BINORMAL;
    float2 UV : TEXCOORD0;
    float2 UV2 : TEXCOORD1;
    uint Layer : SV_RenderTargetArrayIndex;
};

bool IsPointShadowPass()
{
    if (LightCount != 1)
    {
        return false;
    }
    const LightData light = Lights[0];
    const float4x4 m = light.ShadowMatrix;
    const bool identity = all(m[0] == float4(1, 0, 0, 0)) && all(m[1] == float4(0, 1, 0, 0)) &&
                          all(m[2] == float4(0, 0, 1, 0)) && all(m[3] == float4(0, 0, 0, 1));
    return identity && light.Intensity == 0.0 && all(light.Color == float3(0, 0, 0));
}

GeometryOutput Output(MeshVertexOutput v, float4 position, uint layer)
{
    GeometryOutput o;
    o.Position = position;
    o.WorldPosition = v.WorldPosition;
    o.Color = v.Color;
    o.Normal = v.Normal;
    o.Tangent = v.Tangent;
    o.Binormal = v.Binormal;
    o.UV = v.UV;
    o.UV2 = v.UV2;
    o.Layer = layer;
    return o;
}

[maxvertexcount(18)]
void main(triangle MeshVertexOutput input[3], inout TriangleStream<GeometryOutput> stream)
{
    if (!IsPointShadowPass())
    {
        [unroll] for (int i = 0; i < 3; ++i)
        {
            stream.Append(Output(input[i], input[i].Position, 0));
        }
        stream.RestartStrip();
        return;
    }
    // Forward and up axis of each face; right = up x forward (a left-handed frame).
    static const float3 forwards[6] = {float3(1, 0, 0), float3(-1, 0, 0), float3(0, 1, 0),
                                       float3(0, -1, 0), float3(0, 0, 1), float3(0, 0, -1)};
    static const float3 ups[6] = {float3(0, 1, 0), float3(0, 1, 0), float3(0, 0, -1),
                                  float3(0, 0, 1), float3(0, 1, 0), float3(0, 1, 0)};
    const float3 lightPosition = Lights[0].Position;
    [unroll] for (uint face = 0; face < 6; ++face)
    {
        const float3 f = forwards[face];
        const float3 u = ups[face];
        const float3 r = cross(u, f);
        float4 clip[3];
        [unroll] for (int i = 0; i < 3; ++i)
        {
            const float3 offset = input[i].WorldPosition.xyz - lightPosition;
            clip[i] = mul(float4(dot(offset, r), dot(offset, u), dot(offset, f), 1.0), Projection);
        }
        // Triangles entirely outside one side of the face's frustum are left out.
        const bool outside = (clip[0].x > clip[0].w && clip[1].x > clip[1].w && clip[2].x > clip[2].w) ||
                             (clip[0].x < -clip[0].w && clip[1].x < -clip[1].w && clip[2].x < -clip[2].w) ||
                             (clip[0].y > clip[0].w && clip[1].y > clip[1].w && clip[2].y > clip[2].w) ||
                             (clip[0].y < -clip[0].w && clip[1].y < -clip[1].w && clip[2].y < -clip[2].w) ||
                             (clip[0].w <= 0.0 && clip[1].w <= 0.0 && clip[2].w <= 0.0);
        if (!outside)
        {
            [unroll] for (int j = 0; j < 3; ++j)
            {
                stream.Append(Output(input[j], clip[j], face));
            }
            stream.RestartStrip();
        }
    }
}
