#pragma once
#include <cstdint>

#include "engine/core/math/Frustum.h"
#include "engine/world/Component.h"
#include "engine/world/components/PerspectiveProjection.h"

// The camera's projection, and the frustum the scene culls against: wider and deeper than the view, so
// that objects at the edges do not pop.
class CameraComponent : public Component
{
public:
    static constexpr float CullingFovMarginDegrees = 25.0f;
    static constexpr float CullingPullBack = 1500.0f;

    CameraComponent(Actor* owner, float horizontalFovDegrees, float nearPlane, float farPlane,
                    std::uint32_t width, std::uint32_t height);

    CommonUtilities::Frustum<float> GetFrustum() const;

    PerspectiveProjection& GetProjection() { return projection; }
    const PerspectiveProjection& GetProjection() const { return projection; }

    PerspectiveProjection projection;
    float values[3] = {0.0f, 0.0f, 90.0f};
};
