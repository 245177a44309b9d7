#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>

#include "engine/assets/AssetRoots.h"
#include "engine/core/event/Event.h"
#include "engine/core/events/GameEvents.h"
#include "engine/world/Actor.h"
#include "engine/world/components/CameraComponent.h"
#include "game/gameplay/camera/CameraInputState.h"
#include "game/gameplay/camera/CameraMath.h"
#include "game/gameplay/camera/CameraOrbitComponent.h"
#include "tests/support/EstimateBounds.h"

namespace
{
namespace fs = std::filesystem;
using Vec3 = CommonUtilities::Vector3<float>;
constexpr float OrbitDegree = 0.017453292f;

// A camera actor with its projection over an asset root of the test's own (with or without a tuning file).
class Orbit : public testing::Test
{
protected:
    void SetUp() override
    {
        previousRoot = EngineAssetRoot;
        root = fs::temp_directory_path() /
               ("kiv-orbit-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(root);
        fs::create_directories(root / "Configuration");
        EngineAssetRoot = root;
    }
    void TearDown() override
    {
        EngineAssetRoot = previousRoot;
        fs::remove_all(root);
    }

    void WriteTuning(const std::string& text) const
    {
        std::ofstream(root / CameraOrbitComponent::TuningFilePath) << text;
    }
    static std::string Read(const fs::path& path)
    {
        std::ifstream file(path);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    CameraOrbitComponent& MakeOrbit()
    {
        camera.EmplaceComponent<CameraComponent>(57.3f, 1.0f, 350000.0f, 640u, 360u);
        return *camera.AddComponent<CameraOrbitComponent>();
    }
    float Fov() { return camera.GetComponent<CameraComponent>()->GetProjection().GetFov(); }

    // What the level set-up does with a player at the position, facing the heading (radians from +z).
    CameraOrbitComponent& SetUpFollowing(const Vec3& at, float heading, float sensitivity = 1.0f)
    {
        player.transform = CommonUtilities::Matrix4x4<float>::CreateRotationAroundY(heading);
        player.transform.SetPosition(at);
        CameraOrbitComponent& orbit = MakeOrbit();
        orbit.SetTargetOffset({0.0f, 190.0f, 0.0f});
        orbit.SetFollowTarget(&player);
        orbit.SetFovRange(55.0f, 70.0f);
        orbit.AlignYawToTarget();
        orbit.ResetPitch();
        orbit.myMouseSensitivity = sensitivity;
        return orbit;
    }

    // The camera looks at the point it orbits: its forward row points from it to the followed point.
    void ExpectLooksAt(const Vec3& point, float distance) const
    {
        const Vec3 toPoint = point - camera.transform.GetPosition();
        EXPECT_NEAR(toPoint.Length(), distance, 0.5f);
        const Vec3 forward = camera.transform.GetForward();
        EXPECT_NEAR(forward.Dot(toPoint.GetNormalized()), 1.0f, 1e-4f);
    }

    fs::path previousRoot;
    fs::path root;
    Actor camera;
    Actor player;
    CameraInputState input;
};

TEST_F(Orbit, WithoutATuningFileTheLookInputTurnsNothing)
{
    CameraOrbitComponent& orbit = SetUpFollowing({100.0f, 0.0f, 200.0f}, 0.0f);
    EXPECT_EQ(orbit.myYawSensitivity, 0.0f);
    EXPECT_FLOAT_EQ(orbit.myMaxPitch, 65.0f);
    const float yaw = orbit.myYaw;
    const float pitch = orbit.myPitch;
    input.myLookDelta[0] = 40.0f;
    input.myLookDelta[1] = -25.0f;
    for (int frame = 0; frame < 10; ++frame)
    {
        orbit.UpdateOrbit(1.0f / 60.0f, input);
    }
    EXPECT_EQ(orbit.myYaw, yaw);
    EXPECT_EQ(orbit.myPitch, pitch);
    EXPECT_FLOAT_EQ(orbit.myDistance, 800.0f);
}

// After the level set-up the camera is behind the player at 800, pitched down 13 degrees, facing the way the
// player faces, and keeps doing so as frames run.
TEST_F(Orbit, LevelSetUpPutsTheCameraBehindThePlayer)
{
    const Vec3 at{500.0f, 100.0f, -300.0f};
    const float heading = 0.7f;
    CameraOrbitComponent& orbit = SetUpFollowing(at, heading);
    EXPECT_NEAR(orbit.myPitch, 13.0f * OrbitDegree, 1e-5f);
    EXPECT_NEAR(orbit.myYaw, heading, 1e-3f);
    // Following starts from a 30-degree view from the other side, turned by the first update.
    ExpectLooksAt(at + Vec3{0.0f, 190.0f, 0.0f}, 800.0f);
    for (int frame = 0; frame < 30; ++frame)
    {
        orbit.UpdateOrbit(1.0f / 60.0f, input);
    }
    ExpectLooksAt(at + Vec3{0.0f, 190.0f, 0.0f}, 800.0f);
    const Vec3 forward = camera.transform.GetForward();
    EXPECT_NEAR(std::atan2(forward.x, forward.z), heading, 1e-3f);
    EXPECT_NEAR(std::asin(-forward.y), 13.0f * OrbitDegree, 1e-3f);
    EXPECT_LT(camera.transform.GetPosition().y, at.y + 190.0f + 800.0f);
    EXPECT_GT(camera.transform.GetPosition().y, at.y + 190.0f);
}

// The field of view runs from the minimum looking furthest up to the maximum looking furthest down; while
// the player charges the pitch range is halved, so the same pitch gives a wider view.
TEST_F(Orbit, FieldOfViewWidensAsTheCameraLooksDown)
{
    CameraOrbitComponent& orbit = SetUpFollowing({}, 0.0f);
    struct Case
    {
        float pitch;
        bool yawHold;
        float fov;
    };
    const Case cases[] = {
        {65.0f * OrbitDegree, false, 70.0f},
        {-5.0f * OrbitDegree, false, 55.0f},
        {30.0f * OrbitDegree, false, 55.0f + 15.0f * 35.0f / 70.0f},
        {40.0f * OrbitDegree, true, 70.0f},  // clamped to 32.5 degrees, the top of the halved range
        {10.0f * OrbitDegree, true, 55.0f + 15.0f * (10.0f + 2.5f) / 35.0f},
    };
    for (const Case& c : cases)
    {
        orbit.myPitch = c.pitch;
        orbit.myYawHold = c.yawHold;
        for (int frame = 0; frame < 600; ++frame)
        {
            orbit.UpdateOrbit(1.0f / 30.0f, input);
        }
        EXPECT_NEAR(Fov(), c.fov, 0.01f) << c.pitch << " " << c.yawHold;
    }
}

// A jump with a band of 200: below 200 over the take-off height the followed height is the take-off height,
// above it the take-off height + 200; the height lock off follows the player.
TEST_F(Orbit, HeightHoldsNearTheTakeOffHeight)
{
    CameraOrbitComponent& orbit = SetUpFollowing({0.0f, 1000.0f, 0.0f}, 0.0f);
    orbit.SetHeightBand(200.0f);
    orbit.SetHeightLock(true, 1000.0f);
    struct Case
    {
        float playerHeight;
        bool locked;
        float followed;
    };
    const Case cases[] = {
        {1150.0f, true, 1000.0f},
        {1500.0f, true, 1200.0f},
        {900.0f, true, 1000.0f},
        {1500.0f, false, 1500.0f},
    };
    for (const Case& c : cases)
    {
        orbit.SetHeightLock(c.locked, 1000.0f);
        player.transform.SetPosition({0.0f, c.playerHeight, 0.0f});
        for (int frame = 0; frame < 600; ++frame)
        {
            orbit.UpdateOrbit(1.0f / 30.0f, input);
        }
        EXPECT_NEAR(orbit.myFollowPoint.y, c.followed, 0.01f) << c.playerHeight;
    }
    orbit.SetHeightBand(-5.0f);
    EXPECT_EQ(orbit.myHeightBand, 0.0f);
}

TEST_F(Orbit, CollisionDistanceStaysWithinItsRange)
{
    CameraOrbitComponent& orbit = SetUpFollowing({}, 0.0f);
    const std::pair<float, float> cases[] = {
        {0.0f, 0.1f}, {1000.0f, 800.0f}, {350.0f, 350.0f}, {-4.0f, 0.1f}};
    for (const auto& [given, kept] : cases)
    {
        orbit.SetCollisionDistance(given);
        EXPECT_FLOAT_EQ(orbit.myTargetDistance, kept) << given;
    }
    // The camera eases in to the allowed distance.
    orbit.SetCollisionDistance(350.0f);
    for (int frame = 0; frame < 600; ++frame)
    {
        orbit.UpdateOrbit(1.0f / 30.0f, input);
    }
    EXPECT_NEAR(orbit.myDistance, 350.0f, 0.01f);
    ExpectLooksAt(orbit.myFollowPoint + orbit.myOffset, 350.0f);
    orbit.ResetDistance();
    EXPECT_FLOAT_EQ(orbit.myTargetDistance, 800.0f);
}

TEST_F(Orbit, AligningTheYawTurnsTheShortWay)
{
    CameraOrbitComponent& orbit = MakeOrbit();
    orbit.myYaw = 3.0f;
    orbit.AlignYawTowards({std::sin(-3.0f), 0.0f, std::cos(-3.0f)}, 0.5f);
    EXPECT_NEAR(orbit.myYaw, 2.0f * std::numbers::pi_v<float> - 3.0f, 1e-4f);
    // A direction too short to have a heading changes nothing.
    orbit.AlignYawTowards({0.00005f, 0.0f, 0.0f}, 0.5f);
    EXPECT_NEAR(orbit.myYaw, 2.0f * std::numbers::pi_v<float> - 3.0f, 1e-4f);
    // With a sensitivity the turn is eased over the time given.
    orbit.myYawSensitivity = 1.0f;
    orbit.myYaw = 0.0f;
    orbit.AlignYawTowards({1.0f, 0.0f, 0.0f}, 0.25f);
    EXPECT_NEAR(orbit.myYaw, std::numbers::pi_v<float> / 2.0f * (1.0f - std::exp(-1.0f)), 1e-4f);
}

TEST_F(Orbit, MouseSensitivityComesWithTheInterfaceEvent)
{
    CameraOrbitComponent& orbit = MakeOrbit();
    Kiv::Event::Dispatch(GameEvent::UpdateMouseSensitivity{0.35f});
    EXPECT_FLOAT_EQ(orbit.myMouseSensitivity, 0.35f);
}

TEST_F(Orbit, TuningFileIsReadAndWrittenBack)
{
    WriteTuning(R"({"myMinFov": 50, "myYawSensitivity": 2.5, "myMaxPitch": 40.0, "other": "kept"})");
    CameraOrbitComponent& orbit = SetUpFollowing({}, 0.0f, 0.5f);
    EXPECT_FLOAT_EQ(orbit.myMinFov, 55.0f);  // the level set-up's range wins
    EXPECT_FLOAT_EQ(orbit.myYawSensitivity, 2.5f);
    EXPECT_NEAR(orbit.myMaxPitchRadians, 40.0f * OrbitDegree, 1e-6f);
    EXPECT_NEAR(orbit.myMaxPitch, 40.0f, 1e-4f);
    EXPECT_NEAR(orbit.myMinPitchRadians, -5.0f * OrbitDegree, 1e-7f);  // absent: the default

    // Turned by the look input: sensitivity x mouse sensitivity x input, smoothed over a 60th.
    const float yaw = orbit.myYaw;
    input.myLookDelta[0] = 10.0f;
    orbit.UpdateOrbit(1.0f / 60.0f, input);
    EXPECT_NEAR(orbit.myYaw - yaw, 2.5f * 0.5f * 10.0f * (1.0f - std::exp(-2.5f / 60.0f)), 1e-4f);

    orbit.myMinFov = 48.0f;
    orbit.myYawSensitivity = 3.0f;
    const fs::path path = root / CameraOrbitComponent::TuningFilePath;
    ASSERT_TRUE(orbit.SaveOrbitVariables(path));
    const std::string saved = Read(path);
    EXPECT_NE(saved.find("    \"myMinFov\": 48.0,"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"myYawSensitivity\": 3.0"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"other\": \"kept\""), std::string::npos) << saved;
    EXPECT_EQ(saved.find("myMaxFov"), std::string::npos) << saved;  // absent keys stay absent

    // A missing file: nothing read, nothing written.
    const fs::path missing = root / "Configuration" / "none.json";
    EXPECT_FALSE(orbit.LoadOrbitVariables(missing));
    EXPECT_FALSE(orbit.SaveOrbitVariables(missing));
    EXPECT_FALSE(fs::exists(missing));
    // A file that is not an object changes nothing.
    WriteTuning("[1, 2]");
    EXPECT_TRUE(orbit.LoadOrbitVariables(path));
    EXPECT_FLOAT_EQ(orbit.myMinFov, 48.0f);
    // A number beyond the float range keeps its field.
    WriteTuning(R"({"myMinFov": 1e39, "myYawSensitivity": 2.0})");
    EXPECT_TRUE(orbit.LoadOrbitVariables(path));
    EXPECT_FLOAT_EQ(orbit.myMinFov, 48.0f);
    EXPECT_FLOAT_EQ(orbit.myYawSensitivity, 2.0f);
    // A file nested far deeper than any tuning file is refused whole: nothing is read, and writing it back
    // (which would recurse once per level) fails without touching it.
    const std::string deep =
        R"({"myYawSensitivity": 4.0, "deep": )" + std::string(100000, '[') + std::string(100000, ']') + "}";
    WriteTuning(deep);
    EXPECT_TRUE(orbit.LoadOrbitVariables(path));
    EXPECT_FLOAT_EQ(orbit.myYawSensitivity, 2.0f);
    EXPECT_FALSE(orbit.SaveOrbitVariables(path));
    EXPECT_EQ(Read(path), deep);
}

// After a cinematic the camera blends from where it stands to behind the player in two seconds, makes the
// player active again, and orbiting resumes from the blended pose.
TEST_F(Orbit, BlendBackEndsBehindThePlayer)
{
    const Vec3 at{0.0f, 0.0f, 1000.0f};
    CameraOrbitComponent& orbit = SetUpFollowing(at, std::numbers::pi_v<float> / 2.0f);
    player.SetActive(false);
    camera.transform = CameraMath::OrbitRotation(0.4f, 2.0f);
    camera.transform.SetPosition({-6000.0f, 3000.0f, 3000.0f});
    orbit.BeginBlendBack();
    EXPECT_TRUE(player.IsActive());
    const Vec3 start = camera.transform.GetPosition();
    orbit.UpdateBlendBack(1.0f, input);
    const Vec3 target = at + Vec3{0.0f, 190.0f, 0.0f} - Vec3{1.0f, 0.0f, 0.0f} * 800.0f;
    EXPECT_NEAR((camera.transform.GetPosition() - (start + (target - start) * 0.5f)).Length(), 0.0f, 0.1f);
    orbit.UpdateBlendBack(1.0f, input);
    EXPECT_NEAR((camera.transform.GetPosition() - target).Length(), 0.0f, 0.1f);
    EXPECT_NEAR(orbit.myYaw, std::numbers::pi_v<float> / 2.0f, 1e-3f);
    EXPECT_NEAR(orbit.myPitch, 0.0f, 1e-3f);
    // The distance is measured as a fast length (the bare estimate's error), from a position blended
    // between points some 6000 apart (a few roundings there).
    EXPECT_NEAR(orbit.myDistance, 800.0f,
                800.0f * EstimateBounds::kFastLength + 4.0f * 6000.0f * EstimateBounds::kRounding);
    // Done: further calls change nothing.
    const auto done = camera.transform;
    orbit.UpdateBlendBack(1.0f, input);
    EXPECT_EQ(camera.transform, done);
}

TEST_F(Orbit, FallViewLooksStraightDownAndStopsFollowingTheFall)
{
    CameraOrbitComponent& orbit = SetUpFollowing({}, 0.0f);
    orbit.UpdateOrbit(1.0f / 60.0f, input);
    const float followedHeight = orbit.myFollowPoint.y;
    orbit.SetFallView(true);
    player.transform.SetPosition({300.0f, -5000.0f, 0.0f});
    for (int frame = 0; frame < 300; ++frame)
    {
        orbit.UpdateOrbit(1.0f / 30.0f, input);
    }
    EXPECT_NEAR(camera.transform.GetForward().y, -1.0f, 1e-3f);
    EXPECT_NEAR(Fov(), 90.0f, 0.01f);
    EXPECT_EQ(orbit.myFollowPoint.y, followedHeight);
    EXPECT_NEAR(orbit.myFollowPoint.x, 300.0f, 0.01f);
}

TEST_F(Orbit, NothingMovesWithoutAFollowTarget)
{
    CameraOrbitComponent& orbit = MakeOrbit();
    camera.transform.SetPosition({1.0f, 2.0f, 3.0f});
    const auto before = camera.transform;
    orbit.UpdateOrbit(0.1f, input);
    orbit.UpdateNoClip(0.1f, input);
    orbit.BeginBlendBack();
    orbit.UpdateBlendBack(0.1f, input);
    EXPECT_EQ(camera.transform, before);
}
}  // namespace
