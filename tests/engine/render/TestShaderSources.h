#pragma once
// Small HLSL programs the renderer tests build pipeline states from.
namespace RenderTest
{

// Reads position and colour of the mesh vertex layout; passes the colour on.
inline constexpr const char* ColourVs = R"(
struct VertexInput
{
    float4 Position : POSITION;
    float4 Colour : COLOR;
};
struct VertexOutput
{
    float4 Position : SV_Position;
    float4 Colour : COLOR0;
};
VertexOutput main(VertexInput input)
{
    VertexOutput output;
    output.Position = input.Position;
    output.Colour = input.Colour;
    return output;
}
)";

// A triangle covering the whole target, wound clockwise (front-facing) on screen; no vertex buffer.
inline constexpr const char* FullScreenVs = R"(
float4 main(uint id : SV_VertexID) : SV_Position
{
    float2 uv = float2((id << 1) & 2, id & 2);
    return float4(uv * float2(2.0, -2.0) + float2(-1.0, 1.0), 0.5, 1.0);
}
)";

inline constexpr const char* ColourPs = R"(
float4 main(float4 position : SV_Position, float4 colour : COLOR0) : SV_Target
{
    return colour;
}
)";

inline constexpr const char* PassGs = R"(
struct GeometryVertex
{
    float4 Position : SV_Position;
    float4 Colour : COLOR0;
};
[maxvertexcount(3)]
void main(triangle GeometryVertex input[3], inout TriangleStream<GeometryVertex> stream)
{
    for (int i = 0; i < 3; ++i)
    {
        stream.Append(input[i]);
    }
}
)";

inline constexpr const char* FillCs = R"(
RWTexture2D<float4> Output : register(u0);
[numthreads(1, 1, 1)]
void main(uint3 id : SV_DispatchThreadID)
{
    Output[id.xy] = float4(1.0, 0.0, 0.0, 1.0);
}
)";

// Needs an input the mesh vertex layout does not have.
inline constexpr const char* ForeignInputVs = R"(
float4 main(float4 position : POSITION, float4 wind : WINDDIRECTION) : SV_Position
{
    return position + wind;
}
)";

}  // namespace RenderTest
