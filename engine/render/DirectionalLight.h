#pragma once
#include "engine/render/Light.h"

// Sunlight along the transform's forward axis, with a 1024 x 1024 shadow map.
class DirectionalLight final : public Light
{
public:
    DirectionalLight(float intensity, const CommonUtilities::Vector3<float>& colour,
                     const CommonUtilities::Matrix4x4<float>& projection);
    ~DirectionalLight() = default;

    LightData& GetLightData(LightData& out) const override;
};
