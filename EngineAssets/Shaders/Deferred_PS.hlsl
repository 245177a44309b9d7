// The G-buffer pass of deferred materials: albedo with tint, normal mapping, ambient occlusion,
// roughness and metalness, emissive light, world position and object id (layout in GBuffer.hlsl).
// Dithered materials draw their alpha as a screen-door pattern, and so does an item seen through (a thin
// thing between the camera and the player) its screen-door opacity, from the pattern's other end where it
// is reversed (so that a fading player behind it keeps the pixels it leaves); items whose effect is active
// dissolve.
// Compiled with KIV_PLAIN_SURFACE (DeferredPlain_PS) it does neither and never discards, for the draws that
// need neither: the software rasteriser then tests depth before it shades, and it would run the dither and
// the dissolve for every pixel otherwise, whatever the material's values.
#include "MeshShading.hlsl"

struct GBufferOutput
{
    float4 Albedo : SV_Target0;
    float4 PixelNormal : SV_Target1;
    float4 Material : SV_Target2;
    float4 FX : SV_Target3;
    float4 VertexNormal : SV_Target4;
    float4 WorldPosition : SV_Target5;
    float4 ObjectId : SV_Target6;
};

GBufferOutput main(MeshVertexOutput input)
{
    const float4 albedo = AlbedoTexture.Sample(TrilinearWrap, input.UV) * Tint;
#ifndef KIV_PLAIN_SURFACE
    const float opacity = ScreenDoorOpacity * (ShouldDither != 0 ? albedo.a * Alpha : 1.0);
    const float threshold = DitherThreshold(input.Position.xy);
    clip(opacity - (ScreenDoorReversed != 0 ? 1.0 - threshold : threshold));
#endif
    const float edge = ErosionEdge(input.UV);

    const float3 tangentNormal = SampleTangentNormal(input.UV);
    const float4 material = MaterialTexture.Sample(TrilinearWrap, input.UV);
    const float3 emissive = FXTexture.Sample(TrilinearWrap, input.UV).rgb * EmissionStrength +
                            edge * float3(4.0, 1.6, 0.4) * EffectValueA;
    const uint id = uint(ObjectId);

    GBufferOutput output;
    output.Albedo = float4(albedo.rgb, 1.0);
    output.PixelNormal = float4(PixelNormal(input, tangentNormal), tangentNormal.x);
    output.Material = float4(material.r, material.g, material.b, 1.0);
    output.FX = float4(emissive, 1.0);
    output.VertexNormal = float4(normalize(input.Normal), tangentNormal.y);
    output.WorldPosition = float4(input.WorldPosition.xyz, 1.0);
    output.ObjectId = float4(float(id & 255u), float((id >> 8) & 255u), float((id >> 16) & 255u), 255.0) / 255.0;
    return output;
}
