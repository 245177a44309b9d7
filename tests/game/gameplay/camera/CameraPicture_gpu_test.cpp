// What the camera shows in the real game when something stands behind the player: the hub played in-process
// and drawn on headless GL, every frame's picture read back from the G-buffer's object ids, so that the
// player's own pixels (a screen door's kept pixels among them) are counted as a player sees them.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/world/Actor.h"
#include "engine/world/Scene.h"
#include "engine/world/components/CameraComponent.h"
#include "game/Game.h"
#include "game/gameplay/camera/CameraCollisionComponent.h"
#include "game/gameplay/camera/CameraOrbitComponent.h"
#include "game/gameplay/objects/ShipComponent.h"
#include "tests/game/gameplay/camera/CameraView.h"
#include "tests/game/gameplay/camera/GameFrames.h"

namespace
{
using GameTest::GameFrames;
using namespace GameTest::CameraView;
using Vec3 = GameFrames::Vec3;
constexpr float Degree = 0.017453292f;
// The most of the picture the player's own body may cover, wherever the camera stands.
constexpr float MostForTheBody = 1.0f / 6.0f;
// The renderer keeps a screen door's pixel where the pixel's ordered threshold, never below 1/32, lies under
// the opacity: a player fainter than that keeps no pixel.
constexpr float LeastKept = 1.0f / 32.0f;
// A brisk turn of the mouse, round and a little more, and a look down and back up at half that rate.
constexpr float TurnDegreesPerSecond = 180.0f;
constexpr float TurnRoundDegrees = 370.0f;
constexpr float TiltDegreesPerSecond = 90.0f;
// Float roundings of a heading accumulated over a few turns (radians).
constexpr float SameHeading = 1e-4f;
// What a second of the orbit's easing leaves (the camera updates twice a frame): of its distance, after the
// pull-in by a wall, e^-6.6 (2 x 2.2 x 1.5 a second) of up to 800, about a unit; of its field of view, e^-4
// of the 15 degrees between the pitches' ends, about a quarter of a degree. The pictures then differ only
// where an edge moves by less than a pixel.
constexpr float SameEye = 2.0f;
constexpr float SameAngle = 0.001f;
constexpr float SameFov = 0.3f;
constexpr float SamePicture = 0.02f;

// Where the player stands: its back to the hub's thing of that record, the face found by a ray at knee
// height from the heading toward the thing's middle, the player's axis the capsule's radius and the gap
// in front of it.
struct Place
{
    const char* name;
    const char* record;
    float awayDegrees;  // the heading from the face to the player, which the player faces
    float gap;          // from the capsule's side to the face
    Vec3 aim;           // where the ray aims across the ground (x, z), when not at the record's place
    bool lookDownAndUp;
};

void PrintTo(const Place& place, std::ostream* out)
{
    *out << place.name;
}

class CameraPicture : public testing::Test
{
protected:
    // One game for the suite: its start-up and the hub's load take most of a test's time.
    static void SetUpTestSuite()
    {
        frames = std::make_unique<GameFrames>();
        inHub = frames->Enter("lvhub");
    }
    static void TearDownTestSuite() { frames.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(inHub);
        orbit = frames->Camera().GetComponent<CameraOrbitComponent>();
        collision = frames->Camera().GetComponent<CameraCollisionComponent>();
        // The ship only speaks to a player who has been away from it: nobody here has.
        for (Actor* piece : frames->GetGame().GetScene()->GetActorsWithTag("ship"))
        {
            if (auto* ship = piece->GetComponent<ShipComponent>())
            {
                ship->armed = false;
            }
        }
    }

    // The foot of a player standing at the place.
    static ::testing::AssertionResult FootAt(const Place& place, Vec3& foot)
    {
        const Actor* thing = frames->Named(place.record);
        if (thing == nullptr)
        {
            return ::testing::AssertionFailure() << "no " << place.record;
        }
        return FootInFrontOf(*thing, place.aim, place.awayDegrees, PlayerRadius + place.gap, foot)
               << " (" << place.name << ")";
    }

    // The mouse's counts a frame that turn (or tilt) the view by the rate: each of the camera's two updates a
    // frame turns it by the sensitivity's share of the smoothed count.
    float CountsFor(float degreesPerSecond, float frameSeconds, float sensitivity) const
    {
        const float perCount =
            2.0f * orbit->myMouseSensitivity * sensitivity * (1.0f - std::exp(-sensitivity / 60.0f));
        return degreesPerSecond * Degree * frameSeconds / perCount;
    }

    // One frame with the mouse's counts, measured: the camera in no static body, looking where the mouse
    // says (the pitch moved only by the mouse's tilt, the heading by its turn), and the player's own pixels
    // no more than a sixth of the picture.
    void MeasuredFrame(float seconds, float countsX, float countsY, const std::string& label)
    {
        const float yawBefore = orbit->myYaw;
        const float pitchBefore = orbit->myPitch;
        frames->Step(seconds, countsX, countsY);
        Actor& camera = frames->Camera();
        const Vec3 eye = camera.transform.GetPosition() - frames->Player().transform.GetPosition();
        std::ostringstream at;
        at << label << ": turned " << (orbit->myYaw - startYaw) / Degree << " degrees, pitch "
           << orbit->myPitch / Degree << ", camera at " << eye.x << " " << eye.y << " " << eye.z
           << " from the foot";
        EXPECT_FALSE(InsideAStaticBody(camera)) << "the camera is in a body, " << at.str();
        EXPECT_NEAR(PitchDegrees(camera), orbit->myPitch / Degree, SamePitchDegrees)
            << "a pitch the mouse did not ask for, " << at.str();
        const Vec3 forward = camera.transform.GetForward();
        const float heading = std::atan2(forward.x, forward.z);
        EXPECT_NEAR(std::remainder(heading - orbit->myYaw, 2.0f * std::numbers::pi_v<float>), 0.0f,
                    SameHeading)
            << "a heading the mouse did not ask for, " << at.str();
        if (countsY == 0.0f)
        {
            EXPECT_EQ(orbit->myPitch, pitchBefore) << "the pitch moved without the mouse, " << at.str();
        }
        if (countsX != 0.0f)
        {
            const float turn = 2.0f * orbit->myMouseSensitivity * orbit->myYawSensitivity *
                               (1.0f - std::exp(-orbit->myYawSensitivity / 60.0f)) * countsX;
            EXPECT_NEAR(orbit->myYaw - yawBefore, turn, SameHeading)
                << "the mouse did not turn the view, " << at.str();
        }
        // A player drawn so faint that it keeps no pixel shows none; one whose mesh, however drawn, lies
        // within a rectangle of less than a sixth of the picture cannot cover more. Those frames need no
        // drawing; every eighth of them is drawn all the same, to see that it holds.
        const float opacity = collision->SeeThroughOpacity(&frames->Player());
        const GameFrames::Bound bound = frames->BoundOf(frames->Player());
        if ((opacity < LeastKept || bound.share < MostForTheBody) && ++unmeasured % 8 != 0)
        {
            return;
        }
        frames->Draw();
        const float share = frames->ShareOf(frames->Player());
        most = std::max(most, share);
        ++drawn;
        EXPECT_LE(share, MostForTheBody)
            << "the player's body covers the picture (drawn at " << opacity << "), " << at.str();
        if (opacity < LeastKept)
        {
            EXPECT_EQ(share, 0.0f) << "a player too faint to keep a pixel shows, " << at.str();
        }
        if (bound.whole)
        {
            EXPECT_EQ(frames->PixelsOutside(frames->Player(), bound), 0)
                << "the player's pixels outside its mesh's rectangle, " << at.str();
        }
    }

    static constexpr float PlayerRadius = 20.0f;
    static std::unique_ptr<GameFrames> frames;
    static bool inHub;
    CameraOrbitComponent* orbit = nullptr;
    CameraCollisionComponent* collision = nullptr;
    float startYaw = 0.0f;
    float most = 0.0f;
    int drawn = 0;
    int unmeasured = 0;
};

std::unique_ptr<GameFrames> CameraPicture::frames;
bool CameraPicture::inHub = false;

class TurningRound : public CameraPicture, public testing::WithParamInterface<std::tuple<Place, float>>
{
};

// The player's back against the thing (touching it, or a little off it), the camera first on the open side
// looking at the player's front; under a tree the view first looks down as far as the mouse allows and back
// up, the camera behind the player on the trunk's side, under the crown. Then the mouse turns the view round
// and past, so that the thing comes behind the player and goes again. In every frame, whatever the frame
// rate: the camera in no body, the view where the mouse says, the player's body no more than a sixth of the
// picture.
TEST_P(TurningRound, TheBodyNeverFillsThePictureNorTheCameraABody)
{
    const auto& [place, fps] = GetParam();
    Vec3 foot;
    ASSERT_TRUE(FootAt(place, foot));
    frames->Stand(foot, place.awayDegrees);
    orbit->SetYaw((place.awayDegrees + (place.lookDownAndUp ? 0.0f : 180.0f)) * Degree);
    orbit->ResetPitch();
    const float seconds = 1.0f / fps;
    const int settle = static_cast<int>(std::lround(fps));
    for (int frame = 0; frame < settle; ++frame)
    {
        frames->Step(seconds);
    }
    startYaw = orbit->myYaw;
    if (place.lookDownAndUp)
    {
        const float tilt = CountsFor(TiltDegreesPerSecond, seconds, orbit->myPitchSensitivity);
        const float restPitch = orbit->myPitch;
        for (int frame = 0; orbit->myPitch < orbit->myMaxPitchRadians && frame < 1000 && !HasFailure();
             ++frame)
        {
            MeasuredFrame(seconds, 0.0f, tilt, "looking down, frame " + std::to_string(frame));
        }
        for (int frame = 0; orbit->myPitch > restPitch && frame < 1000 && !HasFailure(); ++frame)
        {
            MeasuredFrame(seconds, 0.0f, -tilt, "looking back up, frame " + std::to_string(frame));
        }
    }
    const float turn = CountsFor(TurnDegreesPerSecond, seconds, orbit->myYawSensitivity);
    for (int frame = 0; orbit->myYaw - startYaw < TurnRoundDegrees * Degree && frame < 1000 && !HasFailure();
         ++frame)
    {
        MeasuredFrame(seconds, turn, 0.0f, "turning, frame " + std::to_string(frame));
    }
    if (!HasFailure())
    {
        EXPECT_GE(orbit->myYaw - startYaw, TurnRoundDegrees * Degree) << "the mouse turned the view round";
    }
    EXPECT_LT((frames->Player().transform.GetPosition() - foot).Length(), 2.0f) << "the player stood still";
    EXPECT_GT(drawn, 0) << "no frame showed the player";
    RecordProperty("most", std::to_string(most));
    RecordProperty("drawn", drawn);
}

// The hub's things as its level file places them: the stone ledge's north wall, the west ramp's north
// side, both trees' trunks (their crowns above), the wreck's hull from the south.
const Place Places[] = {
    {"the ledge's wall, touching it", "Ledge", 0.0f, 0.5f, {}, false},
    {"the ledge's wall, 15 off it", "Ledge", 0.0f, 15.0f, {}, false},
    {"the west ramp's side, touching it", "LedgeRamp", 0.0f, 0.5f, {1600.0f, 0.0f, 0.0f}, false},
    {"the west ramp's side, 15 off it", "LedgeRamp", 0.0f, 15.0f, {1600.0f, 0.0f, 0.0f}, false},
    {"tree A's trunk, touching it", "TreeATrunk", 90.0f, 0.5f, {}, true},
    {"tree B's trunk, touching it", "TreeBTrunk", -90.0f, 0.5f, {}, true},
    {"the ship's hull, touching it", "Ship", 180.0f, 0.5f, {-1500.0f, 0.0f, 1790.0f}, false},
    {"the ship's hull, 15 off it", "Ship", 180.0f, 15.0f, {-1500.0f, 0.0f, 1790.0f}, false},
};

INSTANTIATE_TEST_SUITE_P(Hub, TurningRound,
                         testing::Combine(testing::ValuesIn(Places),
                                          testing::Values(60.0f, 30.0f, 15.0f, 8.0f)),
                         [](const testing::TestParamInfo<std::tuple<Place, float>>& info)
                         {
                             return "Place" + std::to_string(info.index / 4) + "At" +
                                    std::to_string(static_cast<int>(std::get<1>(info.param))) + "Fps";
                         });

// One place, heading and pitch give one view within a second, whatever the mouse did before: reached by
// standing there and looking, by looking down as far as the mouse allows and back up and turning 45 degrees
// each way there first, and by turning fast to and fro there first. The three pictures and the three
// cameras agree.
struct ViewCase
{
    Place place;
    float headingDegrees;  // the view's heading from the one the player faces
};

void PrintTo(const ViewCase& c, std::ostream* out)
{
    *out << c.place.name << ", looking " << c.headingDegrees << " degrees off the player's heading";
}

class OneView : public CameraPicture, public testing::WithParamInterface<ViewCase>
{
protected:
    struct View
    {
        Vec3 eye;
        Vec3 forward;
        float fov = 0.0f;
        std::vector<std::int32_t> ids;
    };

    // The heading and pitch the mouse left, then a second without the mouse.
    View SettleAt(float yaw, float pitch)
    {
        orbit->SetYaw(yaw);
        orbit->myPitch = pitch;
        for (int frame = 0; frame < 60; ++frame)
        {
            frames->Step(1.0f / 60.0f);
        }
        frames->Draw();
        Actor& camera = frames->Camera();
        return {camera.transform.GetPosition(), camera.transform.GetForward().GetNormalized(),
                camera.GetComponent<CameraComponent>()->GetProjection().GetFov(), frames->Ids()};
    }
};

TEST_P(OneView, ThreeWaysToOnePlaceHeadingAndPitchGiveOneView)
{
    const Place& place = GetParam().place;
    Vec3 foot;
    ASSERT_TRUE(FootAt(place, foot));
    // The camera behind the player, on the thing's side.
    const float yaw = (place.awayDegrees + GetParam().headingDegrees) * Degree;
    const float pitch = 0.2f * orbit->myMaxPitchRadians;
    const float seconds = 1.0f / 60.0f;

    frames->Stand(foot, place.awayDegrees);
    const View straight = SettleAt(yaw, pitch);

    frames->Stand(foot, place.awayDegrees);
    const float tilt = CountsFor(TiltDegreesPerSecond, seconds, orbit->myPitchSensitivity);
    const float turn = CountsFor(TurnDegreesPerSecond, seconds, orbit->myYawSensitivity);
    for (int frame = 0; frame < 60; ++frame)
    {
        frames->Step(seconds, 0.0f, tilt);
    }
    for (int frame = 0; frame < 60; ++frame)
    {
        frames->Step(seconds, 0.0f, -tilt);
    }
    // Then 45 degrees each way, and back.
    for (int frame = 0; frame < 60; ++frame)
    {
        frames->Step(seconds, frame < 15 || frame >= 45 ? turn : -turn, 0.0f);
    }
    const View afterALookDown = SettleAt(yaw, pitch);

    frames->Stand(foot, place.awayDegrees);
    for (int frame = 0; frame < 120; ++frame)
    {
        frames->Step(seconds, (frame / 15) % 2 == 0 ? 3.0f * turn : -3.0f * turn, 0.0f);
    }
    const View afterFastTurns = SettleAt(yaw, pitch);

    for (const auto& [name, view] : {std::pair<const char*, const View&>{"after a look down", afterALookDown},
                                     std::pair<const char*, const View&>{"after fast turns", afterFastTurns}})
    {
        EXPECT_LT((view.eye - straight.eye).Length(), SameEye) << name;
        EXPECT_GT(view.forward.Dot(straight.forward), std::cos(SameAngle)) << name;
        EXPECT_NEAR(view.fov, straight.fov, SameFov) << name;
        ASSERT_EQ(view.ids.size(), straight.ids.size());
        std::size_t differing = 0;
        for (std::size_t i = 0; i < view.ids.size(); ++i)
        {
            differing += view.ids[i] != straight.ids[i] ? 1 : 0;
        }
        const float share = static_cast<float>(differing) / static_cast<float>(view.ids.size());
        RecordProperty(name, std::to_string(share));
        EXPECT_LE(share, SamePicture) << name << ": the pictures differ";
    }
}

INSTANTIATE_TEST_SUITE_P(Hub, OneView,
                         testing::Values(ViewCase{Places[0], 60.0f}, ViewCase{Places[4], 0.0f},
                                         ViewCase{Places[5], 0.0f}),
                         [](const testing::TestParamInfo<ViewCase>& info)
                         { return "Place" + std::to_string(info.index); });
}  // namespace
