/*
 * Fills the light record of a spot light in two layers: the base class writes its part first, then
 * the cone angles, range and direction go on top.
 */
#include "engine/render/SpotLight.h"

SpotLight::SpotLight(float intensity, const CommonUtilities::Vector3<float>& colour,
                     const CommonUtilities::Matrix4x4<float>& projection, float lightRange, float inner,
                     float outer)
    : Light(intensity, colour, projection, LightType::Spot),
      innerAngle(inner),
      outerAngle(outer),
      range(lightRange)
{
}

LightData& SpotLight::GetLightData(LightData& out) const
{
    Light::GetLightData(out);
    out.innerAngle = innerAngle;
    out.outerAngle = outerAngle;
    out.range = range;
    WriteDirection(out);
    return out;
}
