/*
 * Keeps the state shared by the kinds of light, creates the shadow map on first request and packs
 * the light into the record the shaders read.
 */
#include "engine/render/Light.h"

#include "engine/render/GraphicsEngine.h"

Light::Light(float lightIntensity, const CommonUtilities::Vector3<float>& lightColour,
             const CommonUtilities::Matrix4x4<float>& shadowProjection, LightType lightType)
    : projection(shadowProjection), type(lightType), intensity(lightIntensity), colour(lightColour)
{
}

Texture& Light::GetShadowMap()
{
    if (!shadowMapMade)
    {
        // Set before the creation call, so later requests return the same map without creating it
        // again.
        shadowMapMade = true;
        const bool cube = type == LightType::Point;
        GraphicsEngine::GetInstance().CreateShadowMap(shadowMap, cube,
                                                      type == LightType::Directional ? 1024.0f : 2048.0f);
    }
    return shadowMap;
}

void Light::SetTransform(const CommonUtilities::Matrix4x4<float>& newTransform,
                         const CommonUtilities::Vector3<float>& newScale)
{
    transform = newTransform;
    scale = newScale;
}

LightData& Light::GetLightData(LightData& out) const
{
    // The reset leaves direction, angles and range at zero, so a kind that adds them must do so
    // after this call.
    out = LightData{};
    out.colour[0] = colour.x;
    out.colour[1] = colour.y;
    out.colour[2] = colour.z;
    out.intensity = intensity;
    const CommonUtilities::Vector3<float> position = transform.GetPosition();
    out.position[0] = position.x;
    out.position[1] = position.y;
    out.position[2] = position.z;
    out.type = static_cast<std::uint32_t>(type);
    out.shadowIndex = shadowIndex;
    out.castsShadow = castsShadow ? 1u : 0u;
    // Applied left to right: world to light space, to shadow clip space, to texture space. Clip
    // corner (-1, 1) becomes (0, 0) and (1, -1) becomes (1, 1).
    out.shadowMatrix = transform.GetFastInverse() * projection * TextureSpace;
    return out;
}

void Light::WriteDirection(LightData& out) const
{
    const CommonUtilities::Vector3<float> direction = transform.GetForward().GetNormalized();
    out.direction[0] = direction.x;
    out.direction[1] = direction.y;
    out.direction[2] = direction.z;
}
