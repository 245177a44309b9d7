// The volumetric fog the compute pass and its pixel fallback share: height fog below the fog height,
// densest at the ground, plus the fog volumes of the Volume Buffer (unit cubes placed by their
// transforms), scattered along the view ray by a few steps and stirred by the fog noise texture. With
// KIV_FOG_NO_VOLUMES the volumes are left out, for the frames that have none.
#ifndef KIV_FOG_HLSL
#define KIV_FOG_HLSL

#include "Lighting.hlsl"

Texture2D FogNoise : register(t1);
Texture2D SceneDepth : register(t93);

// Six steps: the fog noise and the sky light vary slowly along a ray, and each step costs every texel.
#define KIV_FOG_STEPS 6

float VolumeDensity(float3 position)
{
    float density = 0.0;
    const int count = min(VolumeCount, KIV_MAX_VOLUMES);
    for (int i = 0; i < count; ++i)
    {
        // The volume's transform takes the unit cube (-50..50 on each axis) to the world: test the point in
        // the cube's own frame through the transform's rigid inverse, scaled per axis.
        const float4x4 t = Volumes[i].Transform;
        const float3 offset = position - t[3].xyz;
        const float3 local = float3(dot(offset, t[0].xyz) / max(dot(t[0].xyz, t[0].xyz), 1e-6),
                                    dot(offset, t[1].xyz) / max(dot(t[1].xyz, t[1].xyz), 1e-6),
                                    dot(offset, t[2].xyz) / max(dot(t[2].xyz, t[2].xyz), 1e-6));
        const float3 inside = saturate(50.0 - abs(local));
        density += inside.x * inside.y * inside.z * Volumes[i].Parameters.x;
    }
    return density;
}

float FogDensityAt(float3 position)
{
    const float height = saturate((FogHeight - position.y) / max(abs(FogHeight), 1.0));
    const float2 noiseUv = position.xz * 0.0002 + float2(TotalTime * 0.01, 0.0);
    const float noise = FogNoise.SampleLevel(TrilinearWrap, noiseUv, 0).r;
#ifdef KIV_FOG_NO_VOLUMES
    const float volumes = 0.0;
#else
    const float volumes = VolumeDensity(position);
#endif
    return FogDensity * 0.0003 * (height * height + volumes) * (0.6 + 0.8 * noise);
}

// In-scattered light (rgb) and transmittance (a) along the ray from the camera to the scene point.
float4 FogAlongRay(float2 uv)
{
    const float3 direction = ViewRayDirection(uv);
    const float2 depth = SceneDepth.SampleLevel(PointClamp, uv, 0).xy;
    const float3 forward = normalize(transpose((float3x3)View)[2]);
    const float rayLength = min(depth.x / max(dot(direction, forward), 1e-3), 20000.0);
    const float stepLength = rayLength / KIV_FOG_STEPS;
    float3 scattered = float3(0, 0, 0);
    float transmittance = 1.0;
    // The fog scatters the sky's light seen along the ray (a coarse level, so that it is smooth): far
    // away the scene fades into the colour of the sky behind it. The fog is lit from above, so a ray that
    // looks down takes the sky at the mirrored height, not the darker ground.
    const float3 litFrom = float3(direction.x, abs(direction.y), direction.z);
    const float3 ambient = SkyboxCube.SampleLevel(TrilinearClamp, litFrom, 4.0).rgb;
    // The steps are evenly spaced, in the world and in the baked map alike: each point is the first plus
    // a whole number of strides, taken into the map once. The baked light scales the tap, so without a
    // baked light the tap adds nothing and needs no test of its own.
    const float3 first = CameraPosition.xyz + direction * (stepLength * 0.5);
    const float3 stride = direction * stepLength;
    const float4 firstMapped = mul(float4(first, 1.0), BakedShadowMatrix);
    const float4 strideMapped = mul(float4(stride, 0.0), BakedShadowMatrix);
    const float3 bakedLight = BakedLightColor * 0.25;
    for (int i = 0; i < KIV_FOG_STEPS; ++i)
    {
        const float3 position = first + stride * i;
        const float passed = exp(-FogDensityAt(position) * stepLength);
        const float3 light = ambient + bakedLight * BakedShadowTapMapped(firstMapped + strideMapped * i);
        scattered += transmittance * (1.0 - passed) * light;
        transmittance *= passed;
    }
    return float4(scattered, transmittance);
}

#endif  // KIV_FOG_HLSL
