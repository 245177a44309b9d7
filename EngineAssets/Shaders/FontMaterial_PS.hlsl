// Screen text: the font atlas's coverage (alpha, smoothed at the glyph edges) in the text colour.
#include "Common.hlsl"

Texture2D FontAtlas : register(t8);

struct TextVertex
{
    float4 Position : SV_Position;
    float4 Color : COLOR0;
    float2 UV : TEXCOORD0;
};

float4 main(TextVertex input) : SV_Target
{
    const float coverage = FontAtlas.Sample(TrilinearClamp, input.UV).a;
    return float4(input.Color.rgb, input.Color.a * smoothstep(0.05, 0.95, coverage));
}
