/*
 * Compares the keyframes of the opening cinematic with a table of expected values, for a player
 * that is turned, moved and has a stretched forward row. Positions and look-at points are offsets
 * from the player along the world axes, so the player's rotation affects only the last key. A
 * second, degenerate player covers a forward row of zero length.
 */
#include <gtest/gtest.h>

#include "game/Game.h"
#include "game/gameplay/camera/CameraKeyframe.h"
#include "tests/support/EstimateBounds.h"

namespace
{
using Vec3 = CommonUtilities::Vector3<float>;

void ExpectVec(const Vec3& actual, const Vec3& expected, const std::string& what)
{
    EXPECT_FLOAT_EQ(actual.x, expected.x) << what;
    EXPECT_FLOAT_EQ(actual.y, expected.y) << what;
    EXPECT_FLOAT_EQ(actual.z, expected.z) << what;
}

TEST(OpeningCinematic, FiveKeysAroundThePlayer)
{
    struct Expected
    {
        float time;
        Vec3 position;  // relative to the player
        Vec3 lookAt;    // relative to the player, except key 2's world origin
        bool lookAtOrigin;
        bool curved;
        float trauma;
        float shake;
    };
    const Expected expected[5] = {
        {0, {-6000, 3000, 2000}, {-5500, 2750, 2000}, false, false, 1.3f, 3.0f},
        {3, {-5500, 2750, 2000}, {0, 0, 0}, true, false, 1.3f, 4.0f},
        {6, {-5000, 2750, 1000}, {-3000, 2250, 250}, false, false, 60.0f, 1.0f},
        {10, {-3000, 2250, 250}, {0, 0, 0}, false, true, 60.0f, 1.0f},
        {12, {0, 30, 0}, {0, 0, 200}, false, false, 200.0f, 3.0f},
    };
    // A player turned about y, with a forward row twice unit length: only its direction counts.
    CommonUtilities::Matrix4x4<float> player = CommonUtilities::Matrix4x4<float>::CreateRotationAroundY(0.6f);
    // Without normalisation the last look-at point would lie twice as far from the player along z,
    // about 330 instead of 165.
    player.SetRow(2, player.GetRow(2) * 2.0f);
    const Vec3 p{120.0f, -40.0f, 3300.0f};
    player.SetPosition(p);
    const float forwardZ = player.GetForward().GetNormalized().z;

    const std::vector<CameraKeyframe> keys = Game::MakeOpeningCinematic(player);
    ASSERT_EQ(keys.size(), 5u);
    // A fresh keyframe supplies the expected defaults, so the checks follow the type if its
    // defaults change.
    const CameraKeyframe defaults;
    for (std::size_t i = 0; i < 5; ++i)
    {
        const std::string key = "key " + std::to_string(i + 1);
        const CameraKeyframe& k = keys[i];
        EXPECT_EQ(k.myTime, expected[i].time) << key;
        ExpectVec(k.myPosition, p + expected[i].position, key);
        Vec3 lookAt = expected[i].lookAtOrigin ? Vec3{} : p + expected[i].lookAt;
        if (i == 4)
        {
            // Replaces the table's entry for the last key. Only the z part of the forward
            // direction is used: cos(0.6) is about 0.825, which puts the point about 165 from the
            // player along z and nothing along x, although the player is turned.
            lookAt = p + Vec3{0.0f, 0.0f, 200.0f * forwardZ};
        }
        ExpectVec(k.myLookAtPoint, lookAt, key);
        EXPECT_EQ(k.myCurved, expected[i].curved) << key;
        EXPECT_FLOAT_EQ(k.myShakeTrauma, expected[i].trauma) << key;
        EXPECT_FLOAT_EQ(k.myShakeDuration, expected[i].shake) << key;
        EXPECT_TRUE(k.myUseLookAt) << key;
        EXPECT_FALSE(k.myUseControlPoint) << key;
        EXPECT_FALSE(k.mySmooth) << key;
        // Everything else keeps its default.
        EXPECT_EQ(k.myUsePosition, defaults.myUsePosition) << key;
        EXPECT_EQ(k.myFov, defaults.myFov) << key;
        EXPECT_EQ(k.myRotation, defaults.myRotation) << key;
        EXPECT_EQ(k.myPauseHere, defaults.myPauseHere) << key;
        EXPECT_TRUE(k.myName.empty()) << key;
        EXPECT_FALSE(k.myEventPayload.has_value()) << key;
        // Only the last key carries an event; the others keep kind 0.
        EXPECT_EQ(k.myHasEvent, i == 4) << key;
        EXPECT_EQ(k.myEventKind, i == 4 ? static_cast<std::int32_t>(CameraKeyframeEventKind::MoveCraters) : 0)
            << key;
    }
    // Normalised with the refined estimate; the rotation's cosine and sine rounded once each.
    EXPECT_NEAR(forwardZ, std::cos(0.6f), EstimateBounds::kNormalised + 2.0f * EstimateBounds::kRounding);

    // A player without a forward row looks straight down at itself at the last key.
    CommonUtilities::Matrix4x4<float> flat;
    flat.SetRow(2, {0.0f, 0.0f, 0.0f, 0.0f});
    flat.SetPosition(p);
    // A zero row has to normalise to zero here; a division by its length would give NaN, which
    // fails the comparison.
    ExpectVec(Game::MakeOpeningCinematic(flat)[4].myLookAtPoint, p, "zero forward");
}
}  // namespace
