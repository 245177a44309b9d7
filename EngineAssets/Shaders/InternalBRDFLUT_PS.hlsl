// The BRDF table of image-based lighting, rendered once at start-up into "BRDF_LUT" (512 x 512,
// two channels): the scale (r) and bias (g) that turn F0 into the environment's specular weight, for
// n.v along u and roughness along v, integrated by GGX importance sampling (the split-sum approximation).
#include "Common.hlsl"

#define KIV_BRDF_SAMPLES 64

float2 Hammersley(uint i, uint count)
{
    uint bits = i;
    bits = (bits << 16u) | (bits >> 16u);
    bits = ((bits & 0x55555555u) << 1u) | ((bits & 0xAAAAAAAAu) >> 1u);
    bits = ((bits & 0x33333333u) << 2u) | ((bits & 0xCCCCCCCCu) >> 2u);
    bits = ((bits & 0x0F0F0F0Fu) << 4u) | ((bits & 0xF0F0F0F0u) >> 4u);
    bits = ((bits & 0x00FF00FFu) << 8u) | ((bits & 0xFF00FF00u) >> 8u);
    return float2(float(i) / float(count), float(bits) * 2.3283064365386963e-10);
}

// A half vector around +z distributed as GGX of the roughness.
float3 ImportanceSampleGgx(float2 xi, float roughness)
{
    const float a = roughness * roughness;
    const float phi = 2.0 * KIV_PI * xi.x;
    const float cosTheta = sqrt((1.0 - xi.y) / (1.0 + (a * a - 1.0) * xi.y));
    const float sinTheta = sqrt(1.0 - cosTheta * cosTheta);
    return float3(sinTheta * cos(phi), sinTheta * sin(phi), cosTheta);
}

float GeometrySchlickIbl(float nDotX, float roughness)
{
    const float k = roughness * roughness / 2.0;
    return nDotX / (nDotX * (1.0 - k) + k);
}

float2 main(FullscreenVertex input) : SV_Target
{
    const float nDotV = max(input.UV.x, 1.0 / 512.0);
    const float roughness = max(input.UV.y, 1.0 / 512.0);
    const float3 v = float3(sqrt(1.0 - nDotV * nDotV), 0.0, nDotV);
    float scale = 0.0;
    float bias = 0.0;
    for (uint i = 0; i < KIV_BRDF_SAMPLES; ++i)
    {
        const float3 h = ImportanceSampleGgx(Hammersley(i, KIV_BRDF_SAMPLES), roughness);
        const float3 l = 2.0 * dot(v, h) * h - v;
        const float nDotL = saturate(l.z);
        if (nDotL > 0.0)
        {
            const float nDotH = saturate(h.z);
            const float vDotH = saturate(dot(v, h));
            const float g = GeometrySchlickIbl(nDotV, roughness) * GeometrySchlickIbl(nDotL, roughness);
            const float visibility = g * vDotH / max(nDotH * nDotV, 1e-5);
            const float fresnel = pow(1.0 - vDotH, 5.0);
            scale += (1.0 - fresnel) * visibility;
            bias += fresnel * visibility;
        }
    }
    return float2(scale, bias) / float(KIV_BRDF_SAMPLES);
}
