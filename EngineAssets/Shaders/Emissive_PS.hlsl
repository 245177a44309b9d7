// Added into "HDRTex" once after the light passes (normal render mode only): the surfaces' own light and
// their image-based ambient light from the environment cube, darkened by the material's and the
// screen-space ambient occlusion; where no geometry was drawn, the skybox.
#include "GBuffer.hlsl"
#include "Lighting.hlsl"

Texture2D AmbientOcclusionResult : register(t97);

float4 main(FullscreenVertex input) : SV_Target
{
    const GBufferSample g = ReadGBuffer(input.Position.xy);
    if (!g.Covered)
    {
        return float4(SkyboxCube.SampleLevel(TrilinearClamp, ViewRayDirection(input.UV), 0).rgb, 1.0);
    }
    Surface surface = SurfaceOf(g);
    surface.Occlusion *= AmbientOcclusionResult.SampleLevel(TrilinearClamp, input.UV, 0).r;
    const float3 toEye = normalize(CameraPosition.xyz - g.Position);
    return float4(AmbientLight(surface, toEye) + g.Emissive, 1.0);
}
