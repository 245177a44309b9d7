#pragma once
#include "engine/render/Light.h"

// A cone of light along the transform's forward axis, between its inner and outer angles (degrees) and up
// to its range, with a 2048 x 2048 shadow map.
class SpotLight final : public Light
{
public:
    SpotLight(float intensity, const CommonUtilities::Vector3<float>& colour,
              const CommonUtilities::Matrix4x4<float>& projection, float range, float innerAngle,
              float outerAngle);
    ~SpotLight() = default;

    LightData& GetLightData(LightData& out) const override;

private:
    float innerAngle;
    float outerAngle;
    float range;
};
