// Lighting shared by the deferred light passes, the emissive pass and forward items: the surface
// description, a GGX / Smith / Schlick BRDF, the three light kinds with their shadow maps (filtered 3 x 3),
// and image-based ambient light from the environment cube and the BRDF table.
#ifndef KIV_LIGHTING_HLSL
#define KIV_LIGHTING_HLSL

#include "Common.hlsl"

Texture2D BakedShadowMap : register(t91);
TextureCube SkyboxCube : register(t92);
TextureCube EnvironmentCube : register(t98);
Texture2D BrdfLookup : register(t99);
Texture2D DirectionalShadowMap : register(t100);
Texture2D SpotShadowMap0 : register(t101);
Texture2D SpotShadowMap1 : register(t102);
Texture2D SpotShadowMap2 : register(t103);
Texture2D SpotShadowMap3 : register(t104);
Texture2D SpotShadowMap4 : register(t105);
Texture2D SpotShadowMap5 : register(t106);
Texture2D SpotShadowMap6 : register(t107);
Texture2D SpotShadowMap7 : register(t108);
TextureCube PointShadowMap0 : register(t110);
TextureCube PointShadowMap1 : register(t111);
TextureCube PointShadowMap2 : register(t112);
TextureCube PointShadowMap3 : register(t113);
TextureCube PointShadowMap4 : register(t114);
TextureCube PointShadowMap5 : register(t115);
TextureCube PointShadowMap6 : register(t116);
TextureCube PointShadowMap7 : register(t117);

#define KIV_LIGHT_DIRECTIONAL 0
#define KIV_LIGHT_POINT 1
#define KIV_LIGHT_SPOT 2

// The shadow depth of directional and spot maps is compared with this margin, growing on grazing
// surfaces, so that lit surfaces do not shadow themselves.
#define KIV_SHADOW_BIAS 0.0015
#define KIV_POINT_SHADOW_BIAS 0.0005
// A point light's shadow projection spans 1 to twice its range (the light component's projection).
#define KIV_POINT_SHADOW_NEAR 1.0

struct Surface
{
    float3 Position;
    float3 Normal;
    float3 Albedo;
    float Roughness;
    float Metalness;
    float Occlusion;
};

float3 FresnelSchlick(float cosine, float3 f0)
{
    // The fifth power by multiplication: a pow is an exp2 of a log2 on the software rasteriser.
    const float x = 1.0 - saturate(cosine);
    const float x2 = x * x;
    return f0 + (1.0 - f0) * (x2 * x2 * x);
}

float DistributionGgx(float nDotH, float roughness)
{
    const float a = roughness * roughness;
    const float a2 = a * a;
    const float d = nDotH * nDotH * (a2 - 1.0) + 1.0;
    return a2 / max(KIV_PI * d * d, 1e-6);
}

float GeometrySmith(float nDotV, float nDotL, float roughness)
{
    const float k = (roughness + 1.0) * (roughness + 1.0) / 8.0;
    return (nDotV / (nDotV * (1.0 - k) + k)) * (nDotL / (nDotL * (1.0 - k) + k));
}

// Reflected radiance for light arriving from direction toLight with the given radiance.
float3 EvaluateBrdf(Surface surface, float3 toLight, float3 toEye, float3 radiance)
{
    const float3 n = surface.Normal;
    const float nDotL = saturate(dot(n, toLight));
    const float nDotV = max(dot(n, toEye), 1e-4);
    if (nDotL <= 0.0)
    {
        return float3(0, 0, 0);
    }
    const float3 h = normalize(toLight + toEye);
    const float roughness = clamp(surface.Roughness, 0.04, 1.0);
    const float3 f0 = lerp(float3(0.04, 0.04, 0.04), surface.Albedo, surface.Metalness);
    const float3 fresnel = FresnelSchlick(saturate(dot(h, toEye)), f0);
    const float3 specular = DistributionGgx(saturate(dot(n, h)), roughness) *
                            GeometrySmith(nDotV, nDotL, roughness) * fresnel / (4.0 * nDotV * nDotL + 1e-4);
    const float3 diffuse = (1.0 - fresnel) * (1.0 - surface.Metalness) * surface.Albedo / KIV_PI;
    return (diffuse + specular) * radiance * nDotL;
}

// Four comparison taps half a texel off the map position; the comparison sampler filters 2 x 2 texels
// for each, so together they cover the 3 x 3 texels around it. 1 lit, 0 shadowed; outside the map counts
// as lit. Textures cannot be handed to functions here, so each map gets a function of its own. The map
// sizes are the renderer's (1024 directional, 2048 spot): asking the texture would take a second texture
// unit per map. The baked map holds only the part of its grid that the level's casters cover, so its size
// changes with the level and is asked of the texture.
#define KIV_DEFINE_FILTERED_SHADOW(Name, Map, Size)                                                     \
    float Name(float3 position)                                                                         \
    {                                                                                                   \
        if (any(position.xy < 0.0) || any(position.xy > 1.0) || position.z >= 1.0)                      \
        {                                                                                               \
            return 1.0;                                                                                 \
        }                                                                                               \
        const float2 offset = 0.5 / (Size);                                                             \
        float lit = Map.SampleCmpLevelZero(ShadowSampler, position.xy + float2(-offset.x, -offset.y), position.z); \
        lit += Map.SampleCmpLevelZero(ShadowSampler, position.xy + float2(offset.x, -offset.y), position.z); \
        lit += Map.SampleCmpLevelZero(ShadowSampler, position.xy + float2(-offset.x, offset.y), position.z); \
        lit += Map.SampleCmpLevelZero(ShadowSampler, position.xy + float2(offset.x, offset.y), position.z);  \
        return lit * 0.25;                                                                              \
    }

float2 BakedShadowMapSize()
{
    uint width;
    uint height;
    BakedShadowMap.GetDimensions(width, height);
    return float2(max(width, 1u), max(height, 1u));
}

KIV_DEFINE_FILTERED_SHADOW(FilteredBakedShadow, BakedShadowMap, BakedShadowMapSize())
KIV_DEFINE_FILTERED_SHADOW(FilteredDirectionalShadow, DirectionalShadowMap, float2(1024.0, 1024.0))
KIV_DEFINE_FILTERED_SHADOW(FilteredSpotShadow0, SpotShadowMap0, float2(2048.0, 2048.0))
KIV_DEFINE_FILTERED_SHADOW(FilteredSpotShadow1, SpotShadowMap1, float2(2048.0, 2048.0))
KIV_DEFINE_FILTERED_SHADOW(FilteredSpotShadow2, SpotShadowMap2, float2(2048.0, 2048.0))
KIV_DEFINE_FILTERED_SHADOW(FilteredSpotShadow3, SpotShadowMap3, float2(2048.0, 2048.0))
KIV_DEFINE_FILTERED_SHADOW(FilteredSpotShadow4, SpotShadowMap4, float2(2048.0, 2048.0))
KIV_DEFINE_FILTERED_SHADOW(FilteredSpotShadow5, SpotShadowMap5, float2(2048.0, 2048.0))
KIV_DEFINE_FILTERED_SHADOW(FilteredSpotShadow6, SpotShadowMap6, float2(2048.0, 2048.0))
KIV_DEFINE_FILTERED_SHADOW(FilteredSpotShadow7, SpotShadowMap7, float2(2048.0, 2048.0))

// The light's shadow matrix takes the world position to map coordinates (after the division by w).
float3 ShadowMapPosition(LightData light, float3 worldPosition, float bias)
{
    const float4 mapped = mul(float4(worldPosition, 1.0), light.ShadowMatrix);
    const float3 position = mapped.xyz / (abs(mapped.w) > 1e-6 ? mapped.w : 1e-6);
    return float3(position.xy, position.z - bias);
}

float DirectionalShadow(LightData light, float3 worldPosition, float nDotL)
{
    const float bias = KIV_SHADOW_BIAS * (1.0 + 4.0 * (1.0 - saturate(nDotL)));
    return FilteredDirectionalShadow(ShadowMapPosition(light, worldPosition, bias));
}

float SpotShadow(LightData light, float3 worldPosition, float nDotL)
{
    const float3 position = ShadowMapPosition(light, worldPosition, KIV_SHADOW_BIAS * (1.0 + 4.0 * (1.0 - nDotL)));
    [branch] switch (light.ShadowIndex)
    {
        case 0: return FilteredSpotShadow0(position);
        case 1: return FilteredSpotShadow1(position);
        case 2: return FilteredSpotShadow2(position);
        case 3: return FilteredSpotShadow3(position);
        case 4: return FilteredSpotShadow4(position);
        case 5: return FilteredSpotShadow5(position);
        case 6: return FilteredSpotShadow6(position);
        case 7: return FilteredSpotShadow7(position);
        default: return 1.0;
    }
}

float PointShadowTap(uint index, float3 direction, float depth)
{
    [branch] switch (index)
    {
        case 0: return PointShadowMap0.SampleCmp(ShadowSampler, direction, depth);
        case 1: return PointShadowMap1.SampleCmp(ShadowSampler, direction, depth);
        case 2: return PointShadowMap2.SampleCmp(ShadowSampler, direction, depth);
        case 3: return PointShadowMap3.SampleCmp(ShadowSampler, direction, depth);
        case 4: return PointShadowMap4.SampleCmp(ShadowSampler, direction, depth);
        case 5: return PointShadowMap5.SampleCmp(ShadowSampler, direction, depth);
        case 6: return PointShadowMap6.SampleCmp(ShadowSampler, direction, depth);
        case 7: return PointShadowMap7.SampleCmp(ShadowSampler, direction, depth);
        default: return 1.0;
    }
}

// The cube face a direction falls on stores the perspective depth of its largest component; four taps
// around the direction soften the edge.
float PointShadow(LightData light, float3 worldPosition)
{
    const float3 direction = worldPosition - light.Position;
    const float3 a = abs(direction);
    const float major = max(a.x, max(a.y, a.z));
    const float nearPlane = KIV_POINT_SHADOW_NEAR;
    const float farPlane = max(2.0 * light.Range, nearPlane + 1.0);
    const float depth = farPlane / (farPlane - nearPlane) - nearPlane * farPlane / ((farPlane - nearPlane) * major) -
                        KIV_POINT_SHADOW_BIAS;
    if (depth >= 1.0)
    {
        return 1.0;
    }
    const float spread = major * (1.5 / 2048.0);
    const float3 side = abs(direction.y) < 0.99 * major ? float3(0, 1, 0) : float3(1, 0, 0);
    const float3 u = normalize(cross(direction, side)) * spread;
    const float3 v = normalize(cross(direction, u)) * spread;
    float lit = 0.0;
    lit += PointShadowTap(light.ShadowIndex, direction + u + v, depth);
    lit += PointShadowTap(light.ShadowIndex, direction + u - v, depth);
    lit += PointShadowTap(light.ShadowIndex, direction - u + v, depth);
    lit += PointShadowTap(light.ShadowIndex, direction - u - v, depth);
    return lit * 0.25;
}

// The static map of the level's sun, once it has been baked (its colour is zero until then).
float BakedShadow(float3 worldPosition)
{
    if (all(BakedLightColor <= 0.0))
    {
        return 1.0;
    }
    const float4 mapped = mul(float4(worldPosition, 1.0), BakedShadowMatrix);
    return FilteredBakedShadow(float3(mapped.xy, mapped.z - KIV_SHADOW_BIAS));
}

// Smooth end of a light's reach: full at the light, zero at its range.
float RangeFalloff(float distance, float range)
{
    if (range <= 0.0)
    {
        return 0.0;
    }
    const float x = saturate(distance / range);
    const float window = saturate(1.0 - x * x * x * x);
    return window * window / (1.0 + 4.0 * x * x);
}

// One filtered comparison tap of the baked map at a point already taken into the map by
// `BakedShadowMatrix`: enough where the result is averaged further (the fog's steps along a ray, which
// step through the map as they step through the world). Outside the map there is no shadow.
float BakedShadowTapMapped(float4 mapped)
{
    const float shadow = BakedShadowMap.SampleCmpLevelZero(ShadowSampler, mapped.xy, mapped.z - KIV_SHADOW_BIAS);
    return any(mapped.xy < 0.0) || any(mapped.xy > 1.0) || mapped.z >= 1.0 ? 1.0 : shadow;
}

// Direct light of one light on the surface, shadows included; `shadowOut` gets the shadow term.
// The software rasteriser runs both sides of every branch, even one the whole draw takes the same way,
// so the light passes of lights without a dynamic shadow are compiled with KIV_NO_DYNAMIC_SHADOW and do
// not carry the shadow lookups at all.
float3 EvaluateLight(LightData light, Surface surface, float3 toEye, out float shadowOut)
{
    float3 toLight;
    float attenuation = 1.0;
    shadowOut = 1.0;
    if (light.Type == KIV_LIGHT_DIRECTIONAL)
    {
        toLight = dot(light.Direction, light.Direction) > 0 ? -normalize(light.Direction) : float3(0, 1, 0);
        const float nDotL = saturate(dot(surface.Normal, toLight));
#ifndef KIV_NO_DYNAMIC_SHADOW
        if (light.CastsShadow != 0)
        {
            shadowOut = DirectionalShadow(light, surface.Position, nDotL);
        }
#endif
        shadowOut = min(shadowOut, BakedShadow(surface.Position));
    }
    else
    {
        const float3 offset = light.Position - surface.Position;
        const float distance = length(offset);
        toLight = offset / max(distance, 1e-4);
        attenuation = RangeFalloff(distance, light.Range);
        if (light.Type == KIV_LIGHT_SPOT)
        {
            const float3 axis = dot(light.Direction, light.Direction) > 0 ? normalize(light.Direction) : float3(0, 0, 1);
            const float outerCos = cos(radians(light.OuterAngle));
            const float innerCos = cos(radians(min(light.InnerAngle, light.OuterAngle)));
            attenuation *= smoothstep(outerCos, max(innerCos, outerCos + 1e-4), dot(-toLight, axis));
#ifndef KIV_NO_DYNAMIC_SHADOW
            if (light.CastsShadow != 0 && attenuation > 0.0)
            {
                shadowOut = SpotShadow(light, surface.Position, saturate(dot(surface.Normal, toLight)));
            }
#endif
        }
#ifndef KIV_NO_DYNAMIC_SHADOW
        else if (light.CastsShadow != 0 && attenuation > 0.0)
        {
            shadowOut = PointShadow(light, surface.Position);
        }
#endif
    }
    return EvaluateBrdf(surface, toLight, toEye, light.Color * light.Intensity * attenuation * shadowOut);
}

// Ambient light from the environment cube: diffuse from its most blurred level, specular from the level
// that matches the roughness, weighted by the BRDF table.
float3 AmbientLight(Surface surface, float3 toEye)
{
    uint width = 0;
    uint height = 0;
    uint levels = 1;
    EnvironmentCube.GetDimensions(0, width, height, levels);
    const float maxLevel = float(max(levels, 1u) - 1);
    const float3 n = surface.Normal;
    const float nDotV = saturate(dot(n, toEye));
    const float roughness = clamp(surface.Roughness, 0.04, 1.0);
    const float3 f0 = lerp(float3(0.04, 0.04, 0.04), surface.Albedo, surface.Metalness);
    const float3 fresnel = FresnelSchlick(nDotV, f0);
    const float3 irradiance = EnvironmentCube.SampleLevel(TrilinearClamp, n, maxLevel).rgb;
    const float3 reflected = EnvironmentCube.SampleLevel(TrilinearClamp, reflect(-toEye, n), roughness * maxLevel).rgb;
    const float2 brdf = BrdfLookup.SampleLevel(TrilinearClamp, float2(nDotV, roughness), 0).rg;
    const float3 diffuse = (1.0 - fresnel) * (1.0 - surface.Metalness) * surface.Albedo * irradiance;
    const float3 specular = reflected * (f0 * brdf.x + brdf.y);
    return (diffuse + specular) * surface.Occlusion;
}

// The world direction through a pixel of the frame (uv 0..1 from the top-left), from the projection's
// scale and the view's rotation.
float3 ViewRayDirection(float2 uv)
{
    const float2 ndc = float2(uv.x * 2.0 - 1.0, 1.0 - uv.y * 2.0);
    const float3 viewDirection = float3(ndc.x / Projection[0][0], ndc.y / Projection[1][1], 1.0);
    return normalize(mul(viewDirection, transpose((float3x3)View)));
}

#endif  // KIV_LIGHTING_HLSL
