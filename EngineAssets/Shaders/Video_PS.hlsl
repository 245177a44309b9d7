// A playing video over the whole back buffer: the picture (in the top-left corner of its power-of-two,
// sRGB texture) is fitted into the client area keeping its aspect, with black bars beside it; it is
// re-encoded for the display, since the back buffer stores display values.
#include "Common.hlsl"

Texture2D VideoPicture : register(t0);

float4 main(FullscreenVertex input) : SV_Target
{
    uint textureWidth = 0;
    uint textureHeight = 0;
    VideoPicture.GetDimensions(textureWidth, textureHeight);
    const float2 picture = float2(max(VideoWidth, 1.0), max(VideoHeight, 1.0));
    const float2 client = float2(max(VideoClientWidth, 1.0), max(VideoClientHeight, 1.0));
    const float scale = min(client.x / picture.x, client.y / picture.y);
    const float2 shown = picture * scale / client;  // the picture's share of the client area
    const float2 uv = (input.UV - (1.0 - shown) * 0.5) / shown;
    if (any(uv < 0.0) || any(uv > 1.0))
    {
        return float4(0, 0, 0, 1);
    }
    const float2 inTexture = uv * picture / float2(max(textureWidth, 1u), max(textureHeight, 1u));
    const float3 linearColour = VideoPicture.SampleLevel(TrilinearClamp, inTexture, 0).rgb;
    return float4(pow(saturate(linearColour), 1.0 / 2.2), 1.0);
}
