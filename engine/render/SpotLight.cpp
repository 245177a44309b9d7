#include "engine/render/SpotLight.h"

#include "engine/render/GraphicsEngine.h"

SpotLight::SpotLight(float intensity, const CommonUtilities::Vector3<float>& colour,
                     const CommonUtilities::Matrix4x4<float>& projection, float lightRange, float inner,
                     float outer)
    : Light(intensity, colour, projection, LightType::Spot),
      innerAngle(inner),
      outerAngle(outer),
      range(lightRange)
{
    GraphicsEngine::GetInstance().CreateShadowMap(GetShadowMap(), false, 2048.0f);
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
