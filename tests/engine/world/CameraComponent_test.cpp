#include "engine/world/components/CameraComponent.h"

#include <gtest/gtest.h>

#include <cmath>

#include "HeadlessGraphics.h"
#include "engine/world/Actor.h"

namespace
{
constexpr float Tolerance = 1e-5f;
}

TEST(PerspectiveProjection, MatricesAndFieldsForAWideClient)
{
    const float n = 1.0f;
    const float f = 1000.0f;
    const PerspectiveProjection projection(90.0f, n, f, 1600, 900);
    const float u = 900.0f / 1600.0f;  // tan of half the vertical angle when the horizontal one is 90
    const auto& p = projection.GetProjection();
    EXPECT_NEAR(p(0, 0), 1.0f, Tolerance);
    EXPECT_NEAR(p(1, 1), 1.0f / u, Tolerance);
    EXPECT_NEAR(p(2, 2), f / (f - n), Tolerance);
    EXPECT_EQ(p(2, 3), 1.0f);
    EXPECT_NEAR(p(3, 2), -n * f / (f - n), 1e-4f);
    EXPECT_EQ(p(3, 3), 0.0f);
    EXPECT_EQ(p(0, 1), 0.0f);

    const auto& inverse = projection.GetInverseProjection();
    EXPECT_NEAR(inverse(0, 0), 1.0f, Tolerance);
    EXPECT_NEAR(inverse(1, 1), u, Tolerance);
    EXPECT_EQ(inverse(2, 2), 1.0f);  // kept as the renderer expects, not the exact inverse's 0
    EXPECT_NEAR(inverse(2, 3), (f - n) / (-n * f), Tolerance);
    EXPECT_EQ(inverse(3, 2), 1.0f);
    EXPECT_NEAR(inverse(3, 3), 1.0f / n, Tolerance);

    EXPECT_EQ(projection.GetFov(), 90.0f);
    EXPECT_EQ(projection.GetNear(), n);
    EXPECT_EQ(projection.GetFar(), f);
    EXPECT_NEAR(projection.GetVerticalFovRadians(), 2.0f * std::atan(u), Tolerance);
}

TEST(PerspectiveProjection, SetFovUsesTheCurrentClientSizeAndKeepsMatricesWhileMinimised)
{
    HeadlessGraphics graphics(1600, 900);
    PerspectiveProjection projection(90.0f, 1.0f, 1000.0f, 1600, 900);
    graphics.Resize(800, 800);  // the window became square
    projection.SetFov(60.0f);
    EXPECT_EQ(projection.GetFov(), 60.0f);
    const float t = std::tan(60.0f * 0.017453292f / 2.0f);
    EXPECT_NEAR(projection.GetProjection()(0, 0), 1.0f / t, Tolerance);
    EXPECT_NEAR(projection.GetProjection()(1, 1), 1.0f / t, Tolerance);

    const auto before = projection.GetProjection();
    graphics.Resize(800, 0);
    projection.SetFov(30.0f);
    EXPECT_EQ(projection.GetProjection(), before);
    EXPECT_FALSE(std::isnan(projection.GetProjection()(0, 0)));
}

TEST(CameraComponent, CullingFrustumIsWidenedBy25DegreesWithItsApex1500Behind)
{
    HeadlessGraphics graphics(1600, 900);
    Actor camera;
    camera.transform.SetPosition({100, 50, 200});
    auto* component = camera.EmplaceComponent<CameraComponent>(57.3f, 1.0f, 350000.0f, 1600u, 900u);
    EXPECT_EQ(component->values[2], 90.0f);
    const auto frustum = component->GetFrustum();

    const CommonUtilities::Vector3<float> apex{100, 50, 200 - 1500};
    const float half = (57.3f + 25.0f) / 2.0f * 0.017453292f;
    // Planes 0 and 1 (left, right) and 2 and 3 (bottom, top) pass through the apex.
    for (int i = 0; i < 4; ++i)
    {
        const auto& plane = frustum.planes[static_cast<std::size_t>(i)];
        EXPECT_NEAR((apex - plane.point).Dot(plane.normal), 0.0f, 0.05f) << "plane " << i;
        EXPECT_NEAR(plane.normal.Length(), 1.0f, 1e-3f);
    }
    // The right plane's inward normal leans by the widened half-angle.
    EXPECT_NEAR(frustum.planes[1].normal.x, -std::cos(half), 1e-3f);
    EXPECT_NEAR(frustum.planes[1].normal.z, std::sin(half), 1e-3f);
    EXPECT_NEAR(frustum.planes[0].normal.x, std::cos(half), 1e-3f);

    // A point just inside the widened horizontal edge, seen from the apex, is kept; just outside is not.
    const float depth = 10000.0f;
    const float edge = depth * std::tan(half);
    EXPECT_TRUE(frustum.Contains(apex + CommonUtilities::Vector3<float>{edge - 5.0f, 0, depth}));
    EXPECT_FALSE(frustum.Contains(apex + CommonUtilities::Vector3<float>{edge + 5.0f, 0, depth}));
    // Behind the camera but in front of the apex is still inside.
    EXPECT_TRUE(frustum.Contains({100, 50, 200 - 1000}));
    EXPECT_FALSE(frustum.Contains({100, 50, 200 - 2000}));

    // The vertical angle follows the renderer's client size at each call: 16:9 now, square after a resize.
    const float vertical = std::atan(std::tan(half) * 900.0f / 1600.0f);
    EXPECT_NEAR(frustum.planes[3].normal.y, -std::cos(vertical), 1e-3f);
    EXPECT_NEAR(frustum.planes[3].normal.z, std::sin(vertical), 1e-3f);
    graphics.Resize(900, 900);
    const auto square = component->GetFrustum();
    EXPECT_NEAR(square.planes[3].normal.y, -std::cos(half), 1e-3f);
    EXPECT_NEAR(square.planes[1].normal.x, -std::cos(half), 1e-3f);
}
