/*
 * Builds a perspective matrix and a companion inverse from a horizontal field of view, the clip
 * planes and a window size. The constructor and SetFov both go through Rebuild, which keeps the
 * two matrices and the vertical angle in step. The planes must differ and the near plane must not
 * be 0, since both are divided by.
 */
#include "engine/world/components/PerspectiveProjection.h"

#include <cmath>

#include "engine/render/GraphicsEngine.h"

namespace
{
constexpr float DegreesToRadians = 0.017453292f;
}

PerspectiveProjection::PerspectiveProjection(float horizontalFovDegrees, float nearPlane, float farPlane,
                                             std::uint32_t width, std::uint32_t height)
    : nearPlane(nearPlane), farPlane(farPlane), horizontalFovDegrees(horizontalFovDegrees)
{
    Rebuild(width, height);
}

void PerspectiveProjection::SetFov(float fovDegrees)
{
    horizontalFovDegrees = fovDegrees;
    const GraphicsEngine::ClientSize size = GraphicsEngine::GetInstance().GetClientSize();
    Rebuild(size.width, size.height);
}

CommonUtilities::Matrix4x4<float> PerspectiveProjection::BuildMatrix(float fovDegrees, float n, float f,
                                                                     float w, float h, float* tanHalfVertical)
{
    const float t = std::tan(fovDegrees * DegreesToRadians / 2.0f);
    // Converts the horizontal half angle to the vertical one: 90 degrees at 1600 by 900 gives t =
    // 1 and u = 0.5625, about 58.7 degrees vertically.
    const float a = std::atan(t * h / w);
    const float u = std::tan(a);
    if (tanHalfVertical != nullptr)
    {
        *tanHalfVertical = u;
    }
    CommonUtilities::Matrix4x4<float> m;
    m(0, 0) = 1.0f / (u * w / h);
    m(1, 1) = 1.0f / u;
    m(2, 2) = f / (f - n);
    // Copies view depth into w. After the divide, z = n gives depth 0 and z = f gives depth 1.
    m(2, 3) = 1.0f;
    m(3, 2) = -n * f / (f - n);
    m(3, 3) = 0.0f;
    return m;
}

void PerspectiveProjection::Rebuild(std::uint32_t width, std::uint32_t height)
{
    if (width == 0 || height == 0)
    {
        return;  // no area to project onto; keep the last matrices
    }
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    float u = 0.0f;
    projection = BuildMatrix(horizontalFovDegrees, nearPlane, farPlane, w, h, &u);
    verticalFovRadians = 2.0f * std::atan(u);

    const float n = nearPlane;
    const float f = farPlane;
    inverseProjection = CommonUtilities::Matrix4x4<float>();
    inverseProjection(0, 0) = u * w / h;
    inverseProjection(1, 1) = u;
    inverseProjection(2, 2) = 1.0f;
    // With the last entry this yields 1 / view depth: for n = 10 and f = 1000, depth 1 gives
    // -0.099 + 0.1 = 0.001.
    inverseProjection(2, 3) = (f - n) / (-n * f);
    inverseProjection(3, 2) = 1.0f;
    inverseProjection(3, 3) = 1.0f / n;
}
