// The sphere a point or spot light can reach, and the rectangle of pixels that sphere covers on screen: the
// cut of the light passes, so a rectangle that is too small loses light the eye would see.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include "engine/render/LightData.h"
#include "engine/render/LightScreenBounds.h"

namespace
{

using Matrix = CommonUtilities::Matrix4x4<float>;
using Vector3 = CommonUtilities::Vector3<float>;

constexpr std::uint32_t Size = 400;
constexpr float NearPlane = 1.0f;
constexpr float FarPlane = 1000.0f;

// Left-handed, depth 0 at the near plane and 1 at the far one, 90 degrees across both axes (so a view-space
// slope x / z of 1 is the frame's edge).
Matrix SquareProjection()
{
    Matrix m;
    m(0, 0) = 1.0f;
    m(1, 1) = 1.0f;
    m(2, 2) = FarPlane / (FarPlane - NearPlane);
    m(2, 3) = 1.0f;
    m(3, 2) = -NearPlane * FarPlane / (FarPlane - NearPlane);
    m(3, 3) = 0.0f;
    return m;
}

// A camera transform (rows right, up, forward, position).
Matrix Camera(const Vector3& right, const Vector3& up, const Vector3& forward, const Vector3& position)
{
    Matrix m;
    m.SetRow(0, {right.x, right.y, right.z, 0});
    m.SetRow(1, {up.x, up.y, up.z, 0});
    m.SetRow(2, {forward.x, forward.y, forward.z, 0});
    m.SetRow(3, {position.x, position.y, position.z, 1});
    return m;
}

std::string Describe(const PixelRect& r)
{
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ") - (" + std::to_string(r.right) +
           ", " + std::to_string(r.bottom) + ")";
}

TEST(LightScreenBounds, KnownSpheresGiveTheirRectangles)
{
    const Matrix atOrigin = Camera({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0});
    const PixelRect whole{0, 0, Size, Size};
    const PixelRect none{};
    struct Case
    {
        const char* what;
        Matrix camera;
        Vector3 centre;
        float radius;
        PixelRect expected;
    };
    // Expected edges: the slopes of the lines from the eye that touch the sphere (or of the points where
    // the near plane cuts it), (slope + 1) / 2 x 400 pixels, rounded outwards; y grows downwards.
    const Case cases[] = {
        {"ahead, centred", atOrigin, {0, 0, 10}, 1.0f, {179, 179, 221, 221}},
        {"ahead, above the centre", atOrigin, {0, 5, 10}, 1.0f, {179, 76, 221, 122}},
        {"partly on screen at the right edge", atOrigin, {10, 0, 10}, 2.0f, {350, 159, 400, 241}},
        {"crossing the near plane at the right edge", atOrigin, {3, 0, 1}, 1.5f, {388, 0, 400, 400}},
        {"beside the frame", atOrigin, {30, 0, 10}, 1.0f, none},
        {"behind the camera", atOrigin, {0, 0, -10}, 1.0f, none},
        {"behind, ending at the near plane", atOrigin, {0, 0, -1}, 2.0f, none},
        {"around the camera", atOrigin, {0, 0, -0.5f}, 2.0f, whole},
        {"around the camera, centre ahead", atOrigin, {0.5f, 0.5f, 3}, 5.0f, whole},
        {"no radius", atOrigin, {0, 0, 10}, 0.0f, none},
        {"centre not a number", atOrigin, {std::nanf(""), 0, 10}, 1.0f, none},
        {"camera moved back",
         Camera({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, -10}),
         {0, 0, 0},
         1.0f,
         {179, 179, 221, 221}},
        {"camera turned to look along +x",
         Camera({0, 0, -1}, {0, 1, 0}, {1, 0, 0}, {0, 0, 0}),
         {10, 5, 0},
         1.0f,
         {179, 76, 221, 122}},
        {"camera turned away", Camera({0, 0, -1}, {0, 1, 0}, {1, 0, 0}, {0, 0, 0}), {0, 0, 10}, 1.0f, none},
    };
    for (const Case& c : cases)
    {
        const PixelRect got = SphereScreenBounds({c.centre, c.radius}, c.camera.GetFastInverse(),
                                                 SquareProjection(), Size, Size);
        EXPECT_EQ(got, c.expected) << c.what << ": got " << Describe(got) << ", expected "
                                   << Describe(c.expected);
    }
}

TEST(LightScreenBounds, EveryPixelTheSphereCoversIsInsideAndTheRectangleIsTight)
{
    std::mt19937 random(20261215u);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    const Matrix projection = SquareProjection();
    int checkedSpheres = 0;
    int clippedByNearPlane = 0;
    for (int sphere = 0; sphere < 300; ++sphere)
    {
        // A camera somewhere, turned about y, and a sphere around and ahead of it.
        const float yaw = unit(random) * std::numbers::pi_v<float>;
        const Vector3 forward(std::sin(yaw), 0, std::cos(yaw));
        const Vector3 right(std::cos(yaw), 0, -std::sin(yaw));
        const Vector3 eye(unit(random) * 50, unit(random) * 50, unit(random) * 50);
        const Matrix view = Camera(right, {0, 1, 0}, forward, eye).GetFastInverse();
        const Vector3 centre = eye + forward * (unit(random) * 20 + 18) + right * (unit(random) * 25) +
                               Vector3(0, unit(random) * 25, 0);
        const float radius = 0.5f + (unit(random) + 1.0f) * 6.0f;
        const PixelRect rect = SphereScreenBounds({centre, radius}, view, projection, Size, Size);

        float minX = INFINITY;
        float maxX = -INFINITY;
        float minY = INFINITY;
        float maxY = -INFINITY;
        bool seen = false;
        bool nearClipped = false;
        for (int point = 0; point < 4000; ++point)
        {
            Vector3 d(unit(random), unit(random), unit(random));
            const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            if (length < 1e-3f)
            {
                continue;
            }
            const Vector3 v = view.TransformPoint(centre + d * (radius / length));
            if (v.z < NearPlane)
            {
                nearClipped = true;
                continue;
            }
            const float x = (v.x / v.z + 1.0f) * 0.5f * Size;
            const float y = (1.0f - v.y / v.z) * 0.5f * Size;
            // The rectangle bounds the whole picture of the sphere, clipped to the frame afterwards.
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
            if (x < 0 || x >= Size || y < 0 || y >= Size)
            {
                continue;
            }
            seen = true;
            const int px = static_cast<int>(x);
            const int py = static_cast<int>(y);
            ASSERT_TRUE(px >= rect.left && px < rect.right && py >= rect.top && py < rect.bottom)
                << "sphere " << sphere << ": pixel (" << px << ", " << py << ") outside " << Describe(rect);
        }
        if (!seen)
        {
            continue;
        }
        ++checkedSpheres;
        clippedByNearPlane += nearClipped ? 1 : 0;
        // The surface points stand in for the outline; where the near plane cuts the sphere its cut face,
        // not the surface, bounds the picture, so only whole spheres are held to tightness.
        if (!nearClipped)
        {
            // Random surface points come near the outline but not onto it: a few pixels and 2% of the
            // rectangle's size.
            const float slack =
                2.0f + 0.02f * static_cast<float>(std::max(rect.right - rect.left, rect.bottom - rect.top));
            EXPECT_LE(std::max(0.0f, minX - slack), static_cast<float>(rect.left) + 1.0f)
                << "sphere " << sphere;
            EXPECT_GE(std::min<float>(Size, maxX + slack), static_cast<float>(rect.right) - 1.0f)
                << "sphere " << sphere;
            EXPECT_LE(std::max(0.0f, minY - slack), static_cast<float>(rect.top) + 1.0f)
                << "sphere " << sphere;
            EXPECT_GE(std::min<float>(Size, maxY + slack), static_cast<float>(rect.bottom) - 1.0f)
                << "sphere " << sphere;
        }
    }
    EXPECT_GT(checkedSpheres, 150);
    EXPECT_GT(clippedByNearPlane, 5);
}

LightData SpotLightData(const Vector3& position, const Vector3& direction, float outerDegrees, float range)
{
    LightData light;
    light.type = 2;
    light.position[0] = position.x;
    light.position[1] = position.y;
    light.position[2] = position.z;
    light.direction[0] = direction.x;
    light.direction[1] = direction.y;
    light.direction[2] = direction.z;
    light.innerAngle = outerDegrees * 0.5f;
    light.outerAngle = outerDegrees;
    light.range = range;
    return light;
}

TEST(LightReach, PointLightsReachTheirRangeAndSpotLightsTheirCone)
{
    LightData point;
    point.type = 1;
    point.position[0] = 5.0f;
    point.position[1] = -3.0f;
    point.position[2] = 2.0f;
    point.range = 250.0f;
    struct Case
    {
        const char* what;
        LightData light;
        Vector3 centre;
        float radius;
    };
    const float cos30 = std::cos(std::numbers::pi_v<float> / 6.0f);
    const float sin60 = std::sin(std::numbers::pi_v<float> / 3.0f);
    const Case cases[] = {
        {"point light", point, {5, -3, 2}, 250.0f},
        // Narrow: the sphere through the light and the rim where the cone meets the range.
        {"spot light of 30 degrees",
         SpotLightData({0, 10, 0}, {0, -2, 0}, 30.0f, 100.0f),
         {0, 10 - 50.0f / cos30, 0},
         50.0f / cos30},
        // Wide: the rim itself is the bound.
        {"spot light of 60 degrees",
         SpotLightData({0, 10, 0}, {0, -1, 0}, 60.0f, 100.0f),
         {0, -40, 0},
         100.0f * sin60},
        {"spot light of 90 degrees or more",
         SpotLightData({1, 2, 3}, {0, -1, 0}, 120.0f, 80.0f),
         {1, 2, 3},
         80.0f},
        {"spot light without a direction points along +z",
         SpotLightData({0, 0, 0}, {0, 0, 0}, 60.0f, 100.0f),
         {0, 0, 50},
         100.0f * sin60},
        {"spot light without range", SpotLightData({0, 0, 0}, {0, 0, 1}, 30.0f, 0.0f), {0, 0, 0}, 0.0f},
    };
    for (const Case& c : cases)
    {
        const BoundingSphere reach = LightReach(c.light);
        EXPECT_NEAR(reach.centre.x, c.centre.x, 1e-3f) << c.what;
        EXPECT_NEAR(reach.centre.y, c.centre.y, 1e-3f) << c.what;
        EXPECT_NEAR(reach.centre.z, c.centre.z, 1e-3f) << c.what;
        EXPECT_NEAR(reach.radius, c.radius, 1e-3f) << c.what;
    }
}

TEST(LightReach, EveryPointASpotLightLightsIsInsideItsReach)
{
    std::mt19937 random(7u);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const Vector3 position(10, 20, 30);
    const Vector3 axis = Vector3(1, -2, 0.5f) / std::sqrt(1.0f + 4.0f + 0.25f);
    // Two directions across the axis.
    const Vector3 across(2 / std::sqrt(5.0f), 1 / std::sqrt(5.0f), 0);
    const Vector3 third(axis.y * across.z - axis.z * across.y, axis.z * across.x - axis.x * across.z,
                        axis.x * across.y - axis.y * across.x);
    for (const float outer : {5.0f, 30.0f, 44.0f, 46.0f, 60.0f, 89.0f, 95.0f, 170.0f})
    {
        const float range = 300.0f;
        const BoundingSphere reach = LightReach(SpotLightData(position, axis * 3.0f, outer, range));
        EXPECT_LE(reach.radius, range * 1.0001f) << outer;
        const float angle = outer * std::numbers::pi_v<float> / 180.0f;
        for (int i = 0; i < 2000; ++i)
        {
            // Points of the lit part: within the range, within the outer angle of the axis; the edge ones
            // most of all.
            const float distance = range * (i % 4 == 0 ? 1.0f : unit(random));
            const float off = std::min(angle, std::numbers::pi_v<float>) * (i % 3 == 0 ? 1.0f : unit(random));
            const float turn = unit(random) * 2.0f * std::numbers::pi_v<float>;
            const Vector3 direction =
                axis * std::cos(off) + (across * std::cos(turn) + third * std::sin(turn)) * std::sin(off);
            const Vector3 d = position + direction * distance - reach.centre;
            ASSERT_LE(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), reach.radius * 1.0001f + 1e-3f)
                << "outer " << outer << ", point " << i;
        }
    }
}

}  // namespace
