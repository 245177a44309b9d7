/*
 * Tags a light as directional and adds its direction to the data its base provides.
 */
#include "engine/render/DirectionalLight.h"

DirectionalLight::DirectionalLight(float intensity, const CommonUtilities::Vector3<float>& colour,
                                   const CommonUtilities::Matrix4x4<float>& projection)
    : Light(intensity, colour, projection, LightType::Directional)
{
}

LightData& DirectionalLight::GetLightData(LightData& out) const
{
    // Without the `Light::` qualifier this override would call itself endlessly.
    Light::GetLightData(out);
    WriteDirection(out);
    return out;
}
