// Screen text: glyph quads in em units, placed by the widget's transform combined with the screen matrix
// (the Object Buffer's world matrix), carrying the atlas coordinates and the text colour.
#include "MeshShading.hlsl"

struct TextVertex
{
    float4 Position : SV_Position;
    float4 Color : COLOR0;
    float2 UV : TEXCOORD0;
};

TextVertex main(MeshVertexInput input)
{
    TextVertex output;
    output.Position = mul(float4(input.Position.xyz, 1.0), World);
    output.Color = input.Color;
    output.UV = input.UV;
    return output;
}
