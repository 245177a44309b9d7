#pragma once
#include "engine/render/Light.h"

// A light in every direction up to its range, with a 2048 x 2048 cube shadow map.
class PointLight final : public Light
{
public:
    PointLight(float intensity, const CommonUtilities::Vector3<float>& colour,
               const CommonUtilities::Matrix4x4<float>& projection, float range);
    ~PointLight() = default;

    LightData& GetLightData(LightData& out) const override;
    float GetRange() const { return range; }

private:
    float range;
};
