/*
 * Extends the common light data with a range: Light fills the record first, then the range is
 * written, so the base cannot overwrite it.
 */
#include "engine/render/PointLight.h"

PointLight::PointLight(float intensity, const CommonUtilities::Vector3<float>& colour,
                       const CommonUtilities::Matrix4x4<float>& projection, float lightRange)
    : Light(intensity, colour, projection, LightType::Point), range(lightRange)
{
}

LightData& PointLight::GetLightData(LightData& out) const
{
    Light::GetLightData(out);
    out.range = range;
    return out;
}
