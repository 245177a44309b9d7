// Screen-space ambient occlusion into "halfTex": the kernel of the PostProcess Buffer, turned about the
// normal by the blue-noise texture (t96), is placed in the hemisphere of each pixel's normal; every
// sample that lies behind the scene depth ("SceneDepth", t93) within the radius occludes. 1 is open, 0
// fully occluded.
#include "GBuffer.hlsl"

Texture2D SceneDepth : register(t93);
Texture2D BlueNoise : register(t96);

#define KIV_AO_RADIUS 60.0

float4 main(FullscreenVertex input) : SV_Target
{
    const float2 pixel = input.UV * float2(ClientWidth, ClientHeight);
    const float4 world = GBufferWorldPosition.Load(int3(pixel, 0));
    if (world.w < 0.5)
    {
        return float4(1, 1, 1, 1);
    }
    const float3 viewPosition = mul(float4(world.xyz, 1.0), View).xyz;
    const float3 viewNormal = normalize(mul(GBufferPixelNormal.Load(int3(pixel, 0)).xyz, (float3x3)View));
    uint noiseWidth = 0;
    uint noiseHeight = 0;
    BlueNoise.GetDimensions(noiseWidth, noiseHeight);
    const float2 noiseUv = pixel / float2(max(noiseWidth, 1u), max(noiseHeight, 1u));
    const float3 random = normalize(BlueNoise.SampleLevel(PointWrap, noiseUv, 0).xyz * 2.0 - 1.0 + float3(0, 0, 1e-3));
    const float3 tangent = normalize(random - viewNormal * dot(random, viewNormal) + float3(1e-4, 0, 0));
    const float3 binormal = cross(viewNormal, tangent);
    const float3x3 basis = float3x3(tangent, binormal, viewNormal);

    const uint count = min(KernelSize.x, (uint)KIV_KERNEL_SIZE);
    // The scene depth is read texel by texel as a point sampler with clamping would read it (the texel
    // under the clamped coordinate), without the sampler's filtering set-up for each of the samples.
    uint depthWidth = 0;
    uint depthHeight = 0;
    SceneDepth.GetDimensions(depthWidth, depthHeight);
    const float2 depthSize = float2(depthWidth, depthHeight);
    const int2 lastTexel = int2(max(depthWidth, 1u), max(depthHeight, 1u)) - 1;
    // The projection is linear: the sample's clip position is the pixel's plus its projected offset.
    const float4 centreClip = mul(float4(viewPosition, 1.0), Projection);
    float occlusion = 0.0;
    // A loop of a fixed length over the whole table, the kernel's own size picking the samples that count:
    // the software rasteriser runs every turn and both sides of every test anyway, and with a fixed length
    // it reads each kernel vector as a constant instead of gathering it lane by lane.
    [unroll]
    for (uint i = 0; i < KIV_KERNEL_SIZE; ++i)
    {
        const float3 offset = mul(Kernel[i].xyz, basis) * KIV_AO_RADIUS;
        const float sampleDepth = viewPosition.z + offset.z;
        const float4 clip = centreClip + mul(float4(offset, 0.0), Projection);
        const float w = clip.w > 0.0 ? clip.w : 1.0;  // behind the eye: not counted below
        const float2 uv = saturate(float2(clip.x / w * 0.5 + 0.5, 0.5 - clip.y / w * 0.5));
        const int2 texel = min(int2(uv * depthSize), lastTexel);
        const float2 sceneDepth = SceneDepth.Load(int3(texel, 0)).xy;
        const float range = saturate(KIV_AO_RADIUS / max(abs(viewPosition.z - sceneDepth.x), 1e-3));
        const bool occludes = i < count && clip.w > 0.0 && sceneDepth.y > 0.5 && sceneDepth.x <= sampleDepth - 2.0;
        occlusion += occludes ? range : 0.0;
    }
    const float open = 1.0 - occlusion / float(max(count, 1u));
    return float4(open, open, open, 1.0);
}
