#pragma once
#include <cstdint>

#include "engine/core/math/Matrix4x4.h"

// A left-handed perspective projection with depth 0 at the near plane and 1 at the far plane, built from a
// horizontal field of view and the render window's client size.
class PerspectiveProjection
{
public:
    PerspectiveProjection() = default;
    PerspectiveProjection(float horizontalFovDegrees, float nearPlane, float farPlane, std::uint32_t width,
                          std::uint32_t height);

    // Stores the field of view and rebuilds both matrices with the current client size. While the window
    // has no area (minimised) the matrices keep their last values.
    void SetFov(float horizontalFovDegrees);

    float GetNear() const { return nearPlane; }
    float GetFar() const { return farPlane; }
    float GetFov() const { return horizontalFovDegrees; }
    float GetVerticalFovRadians() const { return verticalFovRadians; }
    const CommonUtilities::Matrix4x4<float>& GetProjection() const { return projection; }
    // Row 2 holds 1 in its third column, not the 0 of the exact inverse: the renderer's shaders expect this
    // matrix.
    const CommonUtilities::Matrix4x4<float>& GetInverseProjection() const { return inverseProjection; }

    // The projection rows shared by cameras and light shadow maps. tanHalfVertical receives tan of half the
    // vertical field of view.
    static CommonUtilities::Matrix4x4<float> BuildMatrix(float horizontalFovDegrees, float nearPlane,
                                                         float farPlane, float width, float height,
                                                         float* tanHalfVertical = nullptr);

private:
    void Rebuild(std::uint32_t width, std::uint32_t height);

    CommonUtilities::Matrix4x4<float> projection;
    CommonUtilities::Matrix4x4<float> inverseProjection;
    float nearPlane = 0.0f;
    float farPlane = 0.0f;
    float horizontalFovDegrees = 0.0f;
    float verticalFovRadians = 0.0f;
};
