/*
 * Checks how a LightComponent turns a level record into a Light and how UpdateLight places that
 * light afterwards. The record's kind selects the light type and its shadow projection, and a kind
 * that is no light leaves the present state alone. UpdateLight copies the owner's transform,
 * unless a follow target is set; then the light keeps its rotation and sits at a fixed distance
 * from the target, against its own forward axis.
 */
#include "engine/world/components/LightComponent.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/Light.h"
#include "engine/world/Actor.h"
#include "engine/world/level/ComponentRecords.h"
#include "tests/support/EstimateBounds.h"

namespace
{
using Vec3 = CommonUtilities::Vector3<float>;
using Mat = CommonUtilities::Matrix4x4<float>;

LightComponentRecord LightRecord(std::int32_t kind, float radius, float outerCone = 0.0f)
{
    LightComponentRecord record;
    record.kind = kind;
    // The light's colour is expected to hold the first three values only; the fourth does not
    // appear in it.
    record.color = {1.0f, 0.5f, 0.25f, 0.1f};
    record.intensity = 8.0f;
    record.attenuationRadius = radius;
    record.innerConeAngle = 10.0f;
    record.outerConeAngle = outerCone;
    record.transform.SetPosition({1, 2, 3});
    return record;
}

TEST(LightComponent, EachKindGetsItsLightAndShadowProjection)
{
    struct Case
    {
        std::int32_t kind;
        float radius;
        float outerCone;
        LightType type;
        float halfFovDegrees;  // 0 for the orthographic projection
    };
    // The spot light's outer cone angle is used directly as half the field of view, so 30 gives a
    // 60 degree view. The point light has an outer cone of 0 and still gets 90 degrees. The
    // directional light's radius of 1 has no part in its expected depth range.
    const Case cases[] = {
        {PointLightKind, 1000.0f, 0.0f, LightType::Point, 45.0f},
        {SpotLightKind, 1000.0f, 30.0f, LightType::Spot, 30.0f},
        {DirectionalLightKind, 1.0f, 0.0f, LightType::Directional, 0.0f},
    };
    for (const Case& c : cases)
    {
        Actor actor;
        auto* component = actor.AddComponent<LightComponent>(LightRecord(c.kind, c.radius, c.outerCone));
        const Light* light = component->GetLight();
        ASSERT_NE(light, nullptr) << c.kind;
        EXPECT_EQ(light->GetType(), c.type);
        EXPECT_EQ(light->GetIntensity(), 8.0f);
        EXPECT_EQ(light->GetColour(), (Vec3{1.0f, 0.5f, 0.25f}));
        EXPECT_TRUE(light->CastsShadow());
        EXPECT_EQ(component->GetTransform().GetPosition(), (Vec3{1, 2, 3}));
        const Mat& p = light->GetProjection();
        if (c.halfFovDegrees > 0.0f)
        {
            // Square shadow map: both axes scale by 1 / tan of half the field of view; near 1, far 2 x range.
            const float scale = 1.0f / std::tan(c.halfFovDegrees * 0.017453292f);
            EXPECT_NEAR(p(0, 0), scale, 1e-4f) << c.kind;
            EXPECT_NEAR(p(1, 1), scale, 1e-4f) << c.kind;
            // With near 1 and far 2000 these two entries map depth 1 to 0 and depth 2000 to 1
            // after the division by w, which the 1 in p(2, 3) sets to the view depth.
            EXPECT_NEAR(p(2, 2), 2000.0f / 1999.0f, 1e-6f) << c.kind;
            EXPECT_NEAR(p(3, 2), -2000.0f / 1999.0f, 1e-6f) << c.kind;
            EXPECT_EQ(p(2, 3), 1.0f);
            EXPECT_EQ(p(3, 3), 0.0f);
        }
        else
        {
            // An orthographic scale is 2 / width, so the map spans 8192 units each way. Depth runs
            // from 0 at 0.1 to 1 at 15000, and w stays 1, so nothing shrinks with distance.
            EXPECT_EQ(p(0, 0), 1.0f / 4096.0f);
            EXPECT_EQ(p(1, 1), 1.0f / 4096.0f);
            EXPECT_EQ(p(2, 2), 1.0f / (15000.0f - 0.1f));
            EXPECT_EQ(p(3, 2), -0.1f / (15000.0f - 0.1f));
            EXPECT_EQ(p(2, 3), 0.0f);
            EXPECT_EQ(p(3, 3), 1.0f);
        }
    }
}

TEST(LightComponent, OtherKindsMakeNoLightAndASecondInitReplacesTheLight)
{
    Actor actor;
    auto* none = actor.AddComponent<LightComponent>(LightRecord(StaticMeshKind, 100.0f));
    EXPECT_EQ(none->GetLight(), nullptr);
    EXPECT_EQ(none->UpdateLight(), nullptr);

    auto* light = actor.AddComponent<LightComponent>(LightRecord(PointLightKind, 100.0f));
    light->Init(LightRecord(DirectionalLightKind, 100.0f));
    ASSERT_NE(light->GetLight(), nullptr);
    // The light is fetched again after each Init, because a pointer taken earlier may refer to the
    // light that was replaced.
    EXPECT_EQ(light->GetLight()->GetType(), LightType::Directional);
    // A record of another kind keeps the light there is.
    light->Init(LightRecord(SpotLightKind + 100, 100.0f));
    EXPECT_EQ(light->GetLight()->GetType(), LightType::Directional);
}

TEST(LightComponent, UpdateLightTakesTheOwnersTransformOrFollowsATarget)
{
    Actor sun;
    // Looking straight down: forward (0, -1, 0).
    sun.transform = Mat({1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 7, 8, 9, 1});
    sun.scale = {1, 2, 3};
    auto* component = sun.AddComponent<LightComponent>(LightRecord(DirectionalLightKind, 1.0f));
    // This pointer is used to the end of the test: later UpdateLight calls move the same light and
    // do not make a new one.
    Light* light = component->UpdateLight();
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->GetTransform(), sun.transform);
    EXPECT_EQ(light->GetScale(), (Vec3{1, 2, 3}));

    Actor player;
    player.transform.SetPosition({100, 0, 50});
    // The position becomes target - forward * distance. With forward (0, -1, 0), a target at (100,
    // 0, 50) puts the light at (100, 5000, 50), above the target and looking down at it.
    component->SetFollowActor(&player, 5000.0f);
    EXPECT_TRUE(component->IsFollowing());
    component->UpdateLight();
    // 5000 along the normalised forward axis (the refined estimate's error), added to positions rounded to
    // floats near 5000.
    const float followTolerance = 5000.0f * EstimateBounds::kNormalised + 5010.0f * EstimateBounds::kRounding;
    EXPECT_NEAR(light->GetTransform().GetPosition().x, 100.0f, followTolerance);
    EXPECT_NEAR(light->GetTransform().GetPosition().y, 5000.0f, followTolerance);
    EXPECT_NEAR(light->GetTransform().GetPosition().z, 50.0f, followTolerance);
    EXPECT_EQ(light->GetTransform().GetForward(), (Vec3{0, -1, 0}));  // its own rotation stays
    // Only the target moves here, and the light follows at the next update: 10 + 5000 = 5010.
    player.transform.SetPosition({-40, 10, 0});
    component->UpdateLight();
    EXPECT_NEAR(light->GetTransform().GetPosition().y, 5010.0f, followTolerance);

    // A null target ends the following, so the next update returns the light to the owner's own
    // position (7, 8, 9).
    component->SetFollowActor(nullptr, 5000.0f);
    EXPECT_FALSE(component->IsFollowing());
    component->UpdateLight();
    EXPECT_EQ(light->GetTransform(), sun.transform);
}
}  // namespace
