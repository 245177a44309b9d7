// What the camera shows in the real game when something stands behind the player: the hub played in-process
// and drawn on headless GL, every frame's picture read back from the G-buffer's object ids, so that the
// player's own pixels (a screen door's kept pixels among them) are counted as a player sees them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <numbers>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/core/ServiceRegistry.h"
#include "engine/core/event/Event.h"
#include "engine/core/events/GameInputEvents.h"
#include "engine/render/EmitterOwner.h"
#include "engine/render/RenderList.h"
#include "engine/render/vfx/ParticleEntry.h"
#include "engine/render/vfx/VFXActor.h"
#include "engine/render/vfx/VFXManager.h"
#include "engine/world/Actor.h"
#include "engine/world/Scene.h"
#include "engine/world/components/CameraComponent.h"
#include "engine/world/components/MeshComponent.h"
#include "engine/world/components/ParticleSystemComponent.h"
#include "engine/world/physics/RaycastQuery.h"
#include "engine/world/physics/SceneQueryFilter.h"
#include "engine/world/physics/SweepQuery.h"
#include "game/Game.h"
#include "game/gameplay/camera/CameraCollisionComponent.h"
#include "game/gameplay/camera/CameraOrbitComponent.h"
#include "game/gameplay/objects/ShipComponent.h"
#include "game/gameplay/player/PhysXPlayerControllerComponent.h"
#include "game/gameplay/player/PlayerAbility.h"
#include "game/gameplay/player/PlayerAbilityComponent.h"
#include "game/gameplay/player/PlayerStateComponent.h"
#include "tests/game/gameplay/camera/CameraView.h"
#include "tests/game/gameplay/camera/GameFrames.h"

namespace
{
using GameTest::GameFrames;
using namespace GameTest::CameraView;
using Vec3 = GameFrames::Vec3;
constexpr float Degree = 0.017453292f;
// The most of the picture the player's body may veil, wherever the camera stands: the cells of the screen
// door in which any pixel of the player is drawn.
constexpr float MostForTheBody = 1.0f / 8.0f;
// The renderer keeps a screen door's pixel where the pixel's ordered threshold, never below 1/32, lies under
// the opacity: a player fainter than that keeps no pixel.
constexpr float LeastKept = 1.0f / 32.0f;
// A brisk turn of the mouse, round and a little more, and a look down and back up at half that rate.
constexpr float TurnDegreesPerSecond = 180.0f;
constexpr float TurnRoundDegrees = 370.0f;
constexpr float TiltDegreesPerSecond = 90.0f;
// The frame rate at most at which the camera settles at a place before the measured frames.
constexpr float SettleFps = 15.0f;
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
// A thing overhead that leaves a player room to stand under it: its underside this high over the ground,
// above the top of the player's body.
constexpr float LowestOverhead = 255.0f;
constexpr float HighestOverhead = 600.0f;
// How far out from under the ship's raised side the glide beside it starts.
constexpr float GlideRunUp = 700.0f;

// Where the player stands: its back to the level's thing of that record, the face found by a ray at knee
// height from the heading toward the thing's middle, the player's axis the capsule's radius and the gap
// in front of it; or under the thing and those of its tag (gap Under), on the ground where they hang over
// the player; or on the ground below the aim (gap OnTheGround), facing the heading.
struct Place
{
    const char* name;
    const char* record;
    float awayDegrees;  // the heading from the face to the player, which the player faces
    float gap;          // from the capsule's side to the face
    Vec3 aim;           // where the ray aims across the ground (x, z), when not at the record's place
};
constexpr float Under = -1.0f;
constexpr float OnTheGround = -2.0f;

void PrintTo(const Place& place, std::ostream* out)
{
    *out << place.name;
}

class CameraPicture : public testing::Test
{
protected:
    // One game for every suite here, each suite in its level loaded afresh: the game's start-up takes far
    // longer than a level's load, and a level already loaded once loads again in a fraction of that. A
    // suite of another file may start a game of its own, and only one runs at a time: the game here ends
    // before such a suite starts (SharedGame below), and the next suite here starts another.
    static void Begin(const char* level)
    {
        if (frames == nullptr)
        {
            frames = std::make_unique<GameFrames>();
        }
        inLevel = frames->Enter(level);
    }

public:
    static void End() { frames.reset(); }

protected:
    void SetUp() override
    {
        ASSERT_TRUE(inLevel);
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
        if (place.gap == OnTheGround)
        {
            return FootBelow(place.aim, foot) << " (" << place.name << ")";
        }
        if (place.gap == Under)
        {
            return FootUnder(Overhead(*thing), LowestOverhead, HighestOverhead, foot)
                   << " (" << place.name << ")";
        }
        return FootInFrontOf(*thing, place.aim, place.awayDegrees, PlayerRadius + place.gap, foot)
               << " (" << place.name << ")";
    }

    // The thing and the others that share its first tag and draw something (a ship's pieces).
    static std::vector<Actor*> Overhead(const Actor& thing)
    {
        std::vector<Actor*> pieces;
        for (Actor* actor : frames->GetGame().GetScene()->GetActors())
        {
            if (actor == &thing || (!thing.GetTags().empty() && actor->HasTag(thing.GetTags().front()) &&
                                    actor->GetComponent<MeshComponent>() != nullptr))
            {
                pieces.push_back(actor);
            }
        }
        return pieces;
    }

    // How far a frame's mouse count turns (or tilts) the view, in radians: each of the camera's two updates a
    // frame turns it by the sensitivity's share of the smoothed count.
    float RadiansPerCount(float sensitivity) const
    {
        return 2.0f * orbit->myMouseSensitivity * sensitivity * (1.0f - std::exp(-sensitivity / 60.0f));
    }

    // The mouse's counts a frame that turn (or tilt) the view by the rate.
    float CountsFor(float degreesPerSecond, float frameSeconds, float sensitivity) const
    {
        return degreesPerSecond * Degree * frameSeconds / RadiansPerCount(sensitivity);
    }

    // One frame with the mouse's counts, measured: the view the mouse asks for (below), and the cells of the
    // picture in which the player's body shows no more than an eighth of it.
    void MeasuredFrame(float seconds, float countsX, float countsY, const std::string& label)
    {
        MeasureTheBody(ViewedFrame(seconds, countsX, countsY, label));
    }

    // One frame with the mouse's counts: the camera in no static body, looking where the mouse says (the
    // pitch moved only by the mouse's tilt, the heading by its turn). Where the camera stands, for messages.
    std::string ViewedFrame(float seconds, float countsX, float countsY, const std::string& label)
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
            EXPECT_NEAR(orbit->myYaw - yawBefore, RadiansPerCount(orbit->myYawSensitivity) * countsX,
                        SameHeading)
                << "the mouse did not turn the view, " << at.str();
        }
        return at.str();
    }

    // The frame as the game draws it, unless a bound proves the body small in it: a player drawn so faint
    // that it keeps no pixel shows none, and one whose mesh, however drawn, lies within the screen door's
    // cells of a rectangle of no more than an eighth of the picture cannot veil more. Every eighth of those
    // frames is drawn all the same, to see that the bound holds.
    void MeasureTheBody(const std::string& at)
    {
        const float opacity = collision->SeeThroughOpacity(&frames->Player());
        // The mesh's rectangle (its vertices skinned as the renderer skins them) is needed for a player the
        // renderer draws, and for every frame drawn.
        const bool faint = opacity < LeastKept;
        GameFrames::Bound bound = faint ? GameFrames::Bound{} : frames->BoundOf(frames->Player());
        if ((faint || bound.cellShare <= MostForTheBody) && ++unmeasured % 8 != 0)
        {
            return;
        }
        if (faint)
        {
            bound = frames->BoundOf(frames->Player());
        }
        frames->Draw();
        const float silhouette = frames->SilhouetteOf(frames->Player());
        most = std::max(most, silhouette);
        ++drawn;
        EXPECT_LE(silhouette, MostForTheBody)
            << "the player's body veils the picture (drawn at " << opacity << "), " << at;
        if (opacity < LeastKept)
        {
            EXPECT_EQ(silhouette, 0.0f) << "a player too faint to keep a pixel shows, " << at;
        }
        if (bound.whole)
        {
            EXPECT_EQ(frames->PixelsOutside(frames->Player(), bound), 0)
                << "the player's pixels outside its mesh's rectangle, " << at;
        }
        CheckWhatThePlayerCarries(opacity, at);
    }

    // What the player carries (the thruster, the glide's ribbons) goes with it: in the frame just drawn, with
    // a whole player, left out of a fading one.
    void CheckWhatThePlayerCarries(float opacity, const std::string& at)
    {
        const auto* state = frames->Player().GetComponent<PlayerStateComponent>();
        const std::vector<EmitterOwner*>& drawnSystems =
            frames->GetGame().GetFrameRenderList().particleSystems;
        const auto& active = Kiv::ServiceRegistry::Get<Kiv::VFXManager>()->GetActive();
        for (const Kiv::VFXActor* carried : {state->thruster, state->leftRibbon, state->rightRibbon})
        {
            if (carried == nullptr || std::find(active.begin(), active.end(), carried) == active.end())
            {
                continue;
            }
            for (const auto& particles : carried->GetParticleSystems())
            {
                if (particles == nullptr || particles->component == nullptr)
                {
                    continue;
                }
                const EmitterOwner* system = particles->component.get();
                const bool drawn =
                    std::find(drawnSystems.begin(), drawnSystems.end(), system) != drawnSystems.end();
                if (opacity < 1.0f)
                {
                    EXPECT_FALSE(drawn)
                        << "an effect the player carries is drawn while the player fades, " << at;
                    ++carriedLeftOut;
                }
                else
                {
                    EXPECT_TRUE(drawn) << "an effect the player carries is not drawn with it, " << at;
                    ++carriedDrawn;
                }
            }
        }
    }

    // The view tilted down as far as the mouse allows and back up to where it was, every frame measured.
    void LookDownAndBackUp(float seconds, const std::string& label)
    {
        const float tilt = CountsFor(TiltDegreesPerSecond, seconds, orbit->myPitchSensitivity);
        const float restPitch = orbit->myPitch;
        for (int frame = 0; orbit->myPitch < orbit->myMaxPitchRadians && frame < 1000 && !HasFailure();
             ++frame)
        {
            MeasuredFrame(seconds, 0.0f, tilt, label + "looking down, frame " + std::to_string(frame));
        }
        for (int frame = 0; orbit->myPitch > restPitch && frame < 1000 && !HasFailure(); ++frame)
        {
            MeasuredFrame(seconds, 0.0f, -tilt, label + "looking back up, frame " + std::to_string(frame));
        }
    }

    // At the place, the camera first behind the player on the thing's side; the view looks down as far as
    // the mouse allows and back up, then the mouse turns it round and past, so that the thing comes behind
    // the player and goes again. Every frame is measured, whatever the frame rate.
    void LookDownUpAndRound(const Place& place, float fps)
    {
        Vec3 foot;
        ASSERT_TRUE(FootAt(place, foot));
        frames->Stand(foot, place.awayDegrees);
        orbit->SetYaw(place.awayDegrees * Degree);
        orbit->ResetPitch();
        const float seconds = 1.0f / fps;
        // A second for the camera to settle there, unmeasured, in frames of at most 15 a second.
        const float settleFps = std::min(fps, SettleFps);
        for (int frame = 0; frame < static_cast<int>(std::lround(settleFps)); ++frame)
        {
            frames->Step(1.0f / settleFps);
        }
        startYaw = orbit->myYaw;
        LookDownAndBackUp(seconds, "");
        const float turn = CountsFor(TurnDegreesPerSecond, seconds, orbit->myYawSensitivity);
        for (int frame = 0;
             orbit->myYaw - startYaw < TurnRoundDegrees * Degree && frame < 1000 && !HasFailure(); ++frame)
        {
            MeasuredFrame(seconds, turn, 0.0f, "turning, frame " + std::to_string(frame));
        }
        if (!HasFailure())
        {
            EXPECT_GE(orbit->myYaw - startYaw, TurnRoundDegrees * Degree)
                << "the mouse turned the view round";
        }
        EXPECT_LT((frames->Player().transform.GetPosition() - foot).Length(), 2.0f)
            << "the player stood still";
        EXPECT_GT(drawn, 0) << "no frame showed the player";
        RecordProperty("most", std::to_string(most));
        RecordProperty("drawn", drawn);
    }

    // Space down (1) or up (2).
    static void Jump(std::uint8_t state)
    {
        GameInputEvent::ActionJump event;
        event.value.state = state;
        Kiv::Event::Dispatch(event);
    }

    static void UnlockTheGlide()
    {
        for (PlayerAbility* ability : frames->Player().GetComponent<PlayerAbilityComponent>()->GetAbilities())
        {
            ability->SetUnlocked(ability->GetKind() == AbilityKind::Glide || ability->IsUnlocked());
        }
    }

    static constexpr float PlayerRadius = 20.0f;
    static std::unique_ptr<GameFrames> frames;
    static ::testing::AssertionResult inLevel;
    CameraOrbitComponent* orbit = nullptr;
    CameraCollisionComponent* collision = nullptr;
    float startYaw = 0.0f;
    float most = 0.0f;
    int drawn = 0;
    int unmeasured = 0;
    int carriedDrawn = 0;
    int carriedLeftOut = 0;
};

std::unique_ptr<GameFrames> CameraPicture::frames;
::testing::AssertionResult CameraPicture::inLevel = ::testing::AssertionFailure();

// Ends the game the suites here share before a suite of another file starts, and at the end of the run.
class SharedGame : public testing::EmptyTestEventListener
{
    void OnTestSuiteStart(const testing::TestSuite& suite) override
    {
        if (suite.total_test_count() > 0 && std::string_view(suite.GetTestInfo(0)->file()) != __FILE__)
        {
            CameraPicture::End();
        }
    }
    void OnTestProgramEnd(const testing::UnitTest&) override { CameraPicture::End(); }
};

const bool sharedGameListened = []
{
    testing::UnitTest::GetInstance()->listeners().Append(new SharedGame);
    return true;
}();

const float FrameRates[] = {60.0f, 30.0f, 15.0f, 8.0f};

std::string PlaceAndRate(const testing::TestParamInfo<std::tuple<Place, float>>& info)
{
    return "Place" + std::to_string(info.index / std::size(FrameRates)) + "At" +
           std::to_string(static_cast<int>(std::get<1>(info.param))) + "Fps";
}

class InTheHub : public CameraPicture
{
protected:
    static void SetUpTestSuite() { Begin("lvhub"); }

    // The player on the ground at the hub's start, facing down the path (nothing near it).
    static ::testing::AssertionResult StandAtTheStart()
    {
        Vec3 start;
        if (!frames->PlaceOf("HubPortal1", start))
        {
            return ::testing::AssertionFailure() << "no start";
        }
        RaycastQuery down;
        down.origin = start + Vec3{0.0f, 200.0f, 0.0f};
        down.direction = {0.0f, -1.0f, 0.0f};
        down.maxDistance = 1000.0f;
        down.ignore = &frames->Player();
        QueryHit ground;
        if (!down.Raycast(ground, Kiv::QueryFlag::Static))
        {
            return ::testing::AssertionFailure() << "no ground at the start";
        }
        frames->Stand(ground.position, 0.0f);
        return ::testing::AssertionSuccess();
    }

    // The frame, the camera at the orbit's distance, drawn as the game draws it and drawn again with nothing
    // left out of the player: every pixel of the player is there both times.
    void ExpectDrawnWholeAtTheOrbitsDistance()
    {
        EXPECT_NEAR((frames->Camera().transform.GetPosition() - collision->GetPivot()).Length(),
                    orbit->myMaxDistance, SameEye)
            << "the camera at the orbit's distance";
        frames->Draw();
        const std::vector<std::int32_t> faded = frames->Ids();
        Actor* target = collision->myTarget;
        collision->myTarget = nullptr;
        frames->Draw();
        collision->myTarget = target;
        const auto count = [](const std::vector<std::int32_t>& ids)
        { return std::count(ids.begin(), ids.end(), frames->Player().id); };
        EXPECT_GT(count(frames->Ids()), 0) << "the player is in the picture";
        EXPECT_EQ(count(faded), count(frames->Ids())) << "the player is not drawn whole";
        CheckWhatThePlayerCarries(collision->SeeThroughOpacity(&frames->Player()), "in the open");
    }

    // The glide down beside the ship (below), at the frame rate.
    void GlideDownBesideTheShip(float fps)
    {
        most = 0.0f;
        drawn = 0;
        const float seconds = 1.0f / fps;
        Vec3 under;
        ASSERT_NE(frames->Named("Ship"), nullptr);
        const std::vector<Actor*> ship = Overhead(*frames->Named("Ship"));
        ASSERT_TRUE(FootUnder(ship, LowestOverhead, HighestOverhead, under));
        const BoxBounds& box = frames->Named("Ship")->GetComponent<MeshComponent>()->GetWorldBounds();
        const Vec3 middle = (box.min + box.max) * 0.5f;
        // Out from under the raised side, away from the hull's middle, facing back toward it.
        Vec3 out{under.x - middle.x, 0.0f, under.z - middle.z};
        out.Normalize();
        const Vec3 from = under + out * GlideRunUp;
        const float heading = std::atan2(-out.x, -out.z) / Degree;
        frames->Stand(from, heading);
        UnlockTheGlide();
        orbit->SetYaw(heading * Degree);
        orbit->ResetPitch();
        for (int frame = 0; frame < static_cast<int>(std::lround(fps)); ++frame)
        {
            frames->Step(seconds);
        }
        auto* controller = frames->Player().GetComponent<PhysXPlayerControllerComponent>();
        ASSERT_TRUE(controller->IsGrounded()) << "standing before the jump";
        startYaw = orbit->myYaw;
        const float turn = CountsFor(TurnDegreesPerSecond * 0.5f, seconds, orbit->myYawSensitivity);
        GameFrames::Move(0.0f, 1.0f);
        // The mouse turns in every frame: held still, it would leave the glide's assist to turn the view.
        Jump(1);
        MeasuredFrame(seconds, turn, 0.0f, "jumping");
        Jump(2);
        // At the top of the jump, Space again: the glide.
        bool glided = false;
        int frame = 0;
        for (; frame < 1000 && !HasFailure(); ++frame)
        {
            const float rising = controller->GetVelocity().y;
            if (!glided && rising <= 0.0f)
            {
                Jump(1);
                MeasuredFrame(seconds, turn, 0.0f, "starting the glide");
                Jump(2);
                glided = true;
                continue;
            }
            MeasuredFrame(seconds, turn, 0.0f,
                          (glided ? "gliding, frame " : "jumping, frame ") + std::to_string(frame));
            if (glided && controller->IsGrounded())
            {
                break;
            }
        }
        GameFrames::Move(0.0f, 0.0f);
        ASSERT_TRUE(glided && controller->IsGrounded()) << "the glide came down";
        const Vec3 landed = frames->Player().transform.GetPosition();
        EXPECT_LT((Vec3{landed.x, 0.0f, landed.z} - Vec3{under.x, 0.0f, under.z}).Length(), GlideRunUp)
            << "the glide came down beside the ship";
        // Two seconds standing there, the mouse still turning, then a look down and back up.
        for (int after = 0; after < static_cast<int>(std::lround(2.0f * fps)) && !HasFailure(); ++after)
        {
            MeasuredFrame(seconds, turn, 0.0f, "landed, frame " + std::to_string(after));
        }
        LookDownAndBackUp(seconds, "landed, ");
        EXPECT_GT(drawn, 0) << "no frame showed the player";
        RecordProperty("most at " + std::to_string(static_cast<int>(fps)), std::to_string(most));
    }
};

class TurningRound : public InTheHub, public testing::WithParamInterface<std::tuple<Place, float>>
{
};

// The player with its back to the thing (touching it, or some way off it) or under it: in every frame,
// whatever the frame rate, the camera in no body, the view where the mouse says, the player's body veiling
// no more than an eighth of the picture.
TEST_P(TurningRound, TheBodyNeverVeilsThePictureNorTheCameraABody)
{
    LookDownUpAndRound(std::get<0>(GetParam()), std::get<1>(GetParam()));
}

// The hub's things as its level file places them: the stone ledge's north wall from touching it to four
// metres off, the west ramp's north side, both trees' trunks (their crowns above), the wreck's hull from the
// south and under its raised side.
const Place Places[] = {
    {"the ledge's wall, touching it", "Ledge", 0.0f, 0.5f, {}},
    {"the ledge's wall, 15 off it", "Ledge", 0.0f, 15.0f, {}},
    {"the ledge's wall, 50 off it", "Ledge", 0.0f, 50.0f, {}},
    {"the ledge's wall, 100 off it", "Ledge", 0.0f, 100.0f, {}},
    {"the ledge's wall, 150 off it", "Ledge", 0.0f, 150.0f, {}},
    {"the ledge's wall, 250 off it", "Ledge", 0.0f, 250.0f, {}},
    {"the ledge's wall, 400 off it", "Ledge", 0.0f, 400.0f, {}},
    {"the west ramp's side, touching it", "LedgeRamp", 0.0f, 0.5f, {1600.0f, 0.0f, 0.0f}},
    {"the west ramp's side, 15 off it", "LedgeRamp", 0.0f, 15.0f, {1600.0f, 0.0f, 0.0f}},
    {"tree A's trunk, touching it", "TreeATrunk", 90.0f, 0.5f, {}},
    {"tree B's trunk, touching it", "TreeBTrunk", -90.0f, 0.5f, {}},
    {"the ship's hull, touching it", "Ship", 180.0f, 0.5f, {-1500.0f, 0.0f, 1790.0f}},
    {"the ship's hull, 15 off it", "Ship", 180.0f, 15.0f, {-1500.0f, 0.0f, 1790.0f}},
    {"under the ship's raised side", "Ship", 180.0f, Under, {}},
};

INSTANTIATE_TEST_SUITE_P(Hub, TurningRound,
                         testing::Combine(testing::ValuesIn(Places), testing::ValuesIn(FrameRates)),
                         PlaceAndRate);

class AtTheCrashSite : public CameraPicture, public testing::WithParamInterface<std::tuple<Place, float>>
{
protected:
    static void SetUpTestSuite() { Begin("lv02"); }
};

TEST_P(AtTheCrashSite, TheBodyNeverVeilsThePictureNorTheCameraABody)
{
    LookDownUpAndRound(std::get<0>(GetParam()), std::get<1>(GetParam()));
}

// The floating platform by the lookout, low over the sand.
const Place CrashSitePlaces[] = {
    {"under the floating platform by the lookout", "HiddenPlatform", 0.0f, Under, {}}};

INSTANTIATE_TEST_SUITE_P(Lv02, AtTheCrashSite,
                         testing::Combine(testing::ValuesIn(CrashSitePlaces), testing::ValuesIn(FrameRates)),
                         PlaceAndRate);

// Beside a thing that stands lower than the camera's line (a ramp's side, a ship's wing or hull), the view
// turned through the headings at which the thing comes between the camera and the player's body.
struct Beside
{
    Place place;
    // The headings the view turns through, from the one the player faces: the thing comes between the camera
    // and the body on the way, and is out of the way again (or pulls the camera in) at both ends.
    float fromDegrees;
    float toDegrees;
    // The mouse's pitch through the turn (the level's start pitch where none is given).
    float pitchDegrees = 0.0f;
};

void PrintTo(const Beside& beside, std::ostream* out)
{
    *out << beside.place.name;
}

// The headings the turn stops at, this far apart; the pause at each, longer than anything the camera
// eases in after a turn, unless it settles sooner; the most it moves a frame once settled.
constexpr float HeadingStep = 20.0f;
constexpr float LongestPause = 1.0f;
constexpr float ShortestPause = 0.25f;
constexpr float Settled = 1.0f;
// Where the camera stands out, the body seen past a thing shows at least this share of what the same frame
// shows without the thing.
constexpr float LeastShown = 0.5f;
// Points up the player's axis from its foot: a thing that hides one of them from the camera stands between.
constexpr float AxisHeights[] = {10.0f, 50.0f, 90.0f, 130.0f, 170.0f};
const float BesideRates[] = {60.0f, 30.0f, 15.0f};

std::string BesideAndRate(const testing::TestParamInfo<std::tuple<Beside, float>>& info)
{
    return "Place" + std::to_string(info.index / std::size(BesideRates)) + "At" +
           std::to_string(static_cast<int>(std::get<1>(info.param))) + "Fps";
}

class BesideWhatStandsLow : public CameraPicture,
                            public testing::WithParamInterface<std::tuple<Beside, float>>
{
protected:
    // The player at the place, the view at the turn's start; then a brisk turn of the mouse to each heading
    // on the way to the turn's end, and a pause there while the camera settles. In every frame the view is
    // the mouse's; the frame that reaches a heading (the camera on its way, what came between only starting
    // to fade) and the last of its pause are measured.
    void TurnThroughTheHeadings(const Beside& beside, float fps)
    {
        Vec3 foot;
        ASSERT_TRUE(FootAt(beside.place, foot));
        thing = Overhead(*frames->Named(beside.place.record));
        record = beside.place.record;
        frames->Stand(foot, beside.place.awayDegrees);
        orbit->SetYaw((beside.place.awayDegrees + beside.fromDegrees) * Degree);
        orbit->ResetPitch();
        if (beside.pitchDegrees != 0.0f)
        {
            orbit->myPitch = beside.pitchDegrees * Degree;
        }
        const float seconds = 1.0f / fps;
        const float settleFps = std::min(fps, SettleFps);
        for (int frame = 0; frame < static_cast<int>(std::lround(settleFps)); ++frame)
        {
            frames->Step(1.0f / settleFps);
        }
        startYaw = orbit->myYaw;
        const float way = beside.toDegrees >= beside.fromDegrees ? 1.0f : -1.0f;
        const float perFrame = CountsFor(TurnDegreesPerSecond, seconds, orbit->myYawSensitivity);
        const int headings =
            static_cast<int>(std::lround(std::fabs(beside.toDegrees - beside.fromDegrees) / HeadingStep));
        for (int heading = 0; heading <= headings && !HasFailure(); ++heading)
        {
            // The last frame of the turn moves the mouse by what is left, so that every frame rate stops at
            // the same headings.
            const float goal = static_cast<float>(heading) * HeadingStep * Degree;
            std::string at = "at the start";
            for (int frame = 0; way * (orbit->myYaw - startYaw) < goal - SameHeading && frame < 1000; ++frame)
            {
                const float left =
                    (goal - way * (orbit->myYaw - startYaw)) / RadiansPerCount(orbit->myYawSensitivity);
                at = ViewedFrame(seconds, way * std::min(perFrame, left), 0.0f,
                                 "turning, frame " + std::to_string(frame));
            }
            if (heading > 0)
            {
                MeasureBeside(at);  // the turn's start was settled at before, and is measured settled
            }
            Vec3 eye = frames->Camera().transform.GetPosition();
            for (int frame = 0; frame < static_cast<int>(std::ceil(LongestPause * fps)) && !HasFailure();
                 ++frame)
            {
                at = ViewedFrame(seconds, 0.0f, 0.0f, "pausing, frame " + std::to_string(frame));
                const Vec3 moved = frames->Camera().transform.GetPosition() - eye;
                eye = frames->Camera().transform.GetPosition();
                if (static_cast<float>(frame + 1) >= ShortestPause * fps && moved.Length() < Settled)
                {
                    break;
                }
            }
            MeasureBeside(at);
        }
        EXPECT_LT((frames->Player().transform.GetPosition() - foot).Length(), 2.0f)
            << "the player stood still";
        EXPECT_GT(between, 0) << "the " << record
                              << " never stood between the body and the camera's place with its line clear";
        RecordProperty("least shown", std::to_string(least));
        RecordProperty("measured with the thing between", between);
    }

    // Where the camera stands out (nothing but thin things on its own line): the frame drawn as the game
    // draws it, in which the player's body shows at least half of what it shows in the same frame drawn
    // without the thing. No more of the body can show than the screen door's cells round its mesh's
    // rectangle: where the frame shows half of those, the frame without the thing is not drawn.
    void MeasureBeside(const std::string& at)
    {
        const Vec3 eye = frames->Camera().transform.GetPosition();
        const float distance = (eye - collision->GetPivot()).Length();
        if (!LineClear(eye))
        {
            return;
        }
        // Whatever the camera does about the thing (draws it see-through, or comes in front of it), it stands
        // between the body and where the camera would stand at the orbit's distance.
        between +=
            StandsBetween(collision->GetPivot() + orbit->GetWantedBack() * orbit->myMaxDistance) ? 1 : 0;
        // A player too faint to keep a pixel shows none, with the thing or without it; where the rectangles
        // round the body's and the thing's meshes, as the frame places them, do not meet, the thing hides
        // none of the body. Neither frame is drawn then.
        const GameFrames::Bound bound = frames->BoundOf(frames->Player());
        if (collision->SeeThroughOpacity(&frames->Player()) < LeastKept ||
            (bound.whole &&
             std::none_of(thing.begin(), thing.end(),
                          [&bound](const Actor* piece) { return MayCover(frames->BoundOf(*piece), bound); })))
        {
            return;
        }
        frames->Draw();
        const float shows = frames->SilhouetteOf(frames->Player());
        float without = bound.whole ? bound.cellShare : 1.0f;
        if (shows < LeastShown * without)
        {
            for (Actor* piece : thing)
            {
                piece->visible = 0;
            }
            frames->Draw();
            for (Actor* piece : thing)
            {
                piece->visible = 1;
            }
            without = frames->SilhouetteOf(frames->Player());
        }
        least = std::min(least, without > 0.0f ? shows / without : 1.0f);
        EXPECT_GE(shows, LeastShown * without)
            << "the body shows over " << shows << " of the picture where the same frame without the "
            << record << " shows " << without << ", the camera " << distance
            << " from the point it looks at, " << at;
    }

    // The piece, inside its rectangle, may cover a pixel of the body, inside its own (each with a pixel's
    // rim).
    static bool MayCover(const GameFrames::Bound& piece, const GameFrames::Bound& body)
    {
        return !piece.whole ||
               (piece.left - 1.0f <= body.right + 1.0f && body.left - 1.0f <= piece.right + 1.0f &&
                piece.top - 1.0f <= body.bottom + 1.0f && body.top - 1.0f <= piece.bottom + 1.0f);
    }

    // Nothing but thin things on the camera's line, from the point it looks at out to just past the camera.
    bool LineClear(const Vec3& eye) const
    {
        const Vec3 out = eye - collision->GetPivot();
        SweepQuery line;
        line.origin = collision->GetPivot();
        line.direction = out;
        line.distance = out.Length() + CameraCollisionComponent::HitMargin;
        line.radius = CameraCollisionComponent::SweepRadius;
        line.ignore = &frames->Player();
        std::array<QueryHit, 16> hits;
        std::size_t count = 0;
        line.SweepMultiple(hits.data(), hits.size(), count, Kiv::QueryFlag::Static);
        return std::all_of(hits.begin(), hits.begin() + static_cast<std::ptrdiff_t>(count),
                           [](const QueryHit& hit) { return CameraCollisionComponent::IsThin(hit); });
    }

    // Some point of the player's axis is hidden by a piece of the thing from the eye.
    bool StandsBetween(const Vec3& eye) const
    {
        for (const float height : AxisHeights)
        {
            const Vec3 point = frames->Player().transform.GetPosition() + Vec3{0.0f, height, 0.0f};
            RaycastQuery sight;
            sight.origin = eye;
            sight.direction = point - eye;
            sight.maxDistance = (point - eye).Length();
            sight.ignore = &frames->Player();
            QueryHit hit;
            if (sight.Raycast(hit, Kiv::QueryFlag::Static) &&
                std::find(thing.begin(), thing.end(), hit.actor) != thing.end())
            {
                return true;
            }
        }
        return false;
    }

    std::vector<Actor*> thing;
    const char* record = "";
    int between = 0;
    float least = 1.0f;
};

class BesideARamp : public BesideWhatStandsLow
{
protected:
    static void SetUpTestSuite() { Begin("lv02"); }
};

// On the sand against the side of a ramp down from a bridge, the view turned through the headings at which
// the ramp stands between the camera and the player's body (it pulls the camera in at some): in every
// frame, at each frame rate, with the camera out, the body shows at least half of what it shows without
// the ramp.
TEST_P(BesideARamp, TheBodyShowsWhileTheCameraStandsOut)
{
    TurnThroughTheHeadings(std::get<0>(GetParam()), std::get<1>(GetParam()));
}

// The crash site's two stone ramps: the bridge's, from its east side, where the ramp is as high as the
// camera's line starts; the crossing's from its west side, further down.
const Beside BesideTheRamps[] = {
    {{"beside the bridge's ramp", "BridgeRamp", 90.0f, 5.0f, {2250.0f, 0.0f, 8217.0f}}, 40.0f, 160.0f},
    {{"beside the crossing's ramp", "CrossingRamp", -90.0f, 30.0f, {0.0f, 0.0f, 8300.0f}}, -80.0f, 60.0f},
    {{"below the meadow's edge", "Meadow", 180.0f, 160.0f, {-1200.0f, 0.0f, 4000.0f}}, -80.0f, 80.0f, 30.0f},
};

INSTANTIATE_TEST_SUITE_P(Lv02, BesideARamp,
                         testing::Combine(testing::ValuesIn(BesideTheRamps), testing::ValuesIn(BesideRates)),
                         BesideAndRate);

class BesideTheShip : public BesideWhatStandsLow
{
protected:
    static void SetUpTestSuite() { Begin("lvhub"); }
};

// The same beside the wreck: its wing raised over the meadow west of it, and its hull over the pad.
TEST_P(BesideTheShip, TheBodyShowsWhileTheCameraStandsOut)
{
    TurnThroughTheHeadings(std::get<0>(GetParam()), std::get<1>(GetParam()));
}

const Beside BesideTheWreck[] = {
    {{"west of the wreck, its wing raised", "ShipWings", -90.0f, OnTheGround, {-2050.0f, 100.0f, 2100.0f}},
     -60.0f,
     40.0f},
    {{"on the pad north of the hull", "Ship", 20.0f, OnTheGround, {-1550.0f, 100.0f, 2000.0f}},
     -80.0f,
     120.0f},
};

INSTANTIATE_TEST_SUITE_P(Hub, BesideTheShip,
                         testing::Combine(testing::ValuesIn(BesideTheWreck), testing::ValuesIn(BesideRates)),
                         BesideAndRate);

// Off a jump beside the ship, a glide toward its raised side and down beside it, the mouse turning round
// through the glide, the landing and after it, then looking down and back up, at each frame rate: in every
// frame the player's body veils no more than an eighth of the picture.
TEST_F(InTheHub, GlidingDownBesideTheShipTheBodyNeverVeilsThePicture)
{
    for (const float fps : FrameRates)
    {
        SCOPED_TRACE(std::to_string(static_cast<int>(fps)) + " frames a second");
        GlideDownBesideTheShip(fps);
        if (HasFailure())
        {
            break;
        }
    }
}

// Off a jump with its back to the ledge's wall, the camera pulled in between the wall and the player, a
// glide away from it: the player and what it carries (the thruster, the glide's ribbons) fade together,
// gone while the camera is close and back as it eases out. Every frame drawn.
TEST_F(InTheHub, GlidingAwayFromAWallWhatThePlayerCarriesGoesWithIt)
{
    Vec3 foot;
    ASSERT_TRUE(FootInFrontOf(*frames->Named("Ledge"), {}, 0.0f, PlayerRadius + 50.0f, foot));
    frames->Stand(foot, 0.0f);
    UnlockTheGlide();
    orbit->SetYaw(0.0f);
    orbit->ResetPitch();
    const float seconds = 1.0f / 60.0f;
    for (int frame = 0; frame < 60; ++frame)
    {
        frames->Step(seconds);
    }
    auto* controller = frames->Player().GetComponent<PhysXPlayerControllerComponent>();
    GameFrames::Move(0.0f, 1.0f);
    Jump(1);
    frames->Step(seconds);
    Jump(2);
    for (int frame = 0; frame < 120 && controller->GetVelocity().y > 0.0f; ++frame)
    {
        frames->Step(seconds);
    }
    Jump(1);
    bool glided = false;
    for (int frame = 0; frame < 300 && !HasFailure(); ++frame)
    {
        frames->Step(seconds);
        Jump(2);
        glided = glided ||
                 frames->Player().GetComponent<PlayerStateComponent>()->HasActiveAbility(AbilityKind::Glide);
        if (controller->IsGrounded())
        {
            break;
        }
        frames->Draw();
        EXPECT_LE(frames->SilhouetteOf(frames->Player()), MostForTheBody) << "gliding, frame " << frame;
        CheckWhatThePlayerCarries(collision->SeeThroughOpacity(&frames->Player()),
                                  "gliding, frame " + std::to_string(frame));
    }
    GameFrames::Move(0.0f, 0.0f);
    EXPECT_TRUE(glided);
    EXPECT_GT(carriedLeftOut, 0) << "no frame of the glide faded the player";
    EXPECT_GT(carriedDrawn, 0) << "no frame of the glide showed the player whole";
}

// What the player's charge and stun put on it: the charge's aura at its chest and the stars over its head.
// Charging away from the ledge's wall (the camera in at the wall, the player faded, then whole once out),
// back into the wall until it stuns the player, and the camera turned round to the wall while the stars
// show: each is in the frame's render list with a whole player and left out with a fading one, each seen
// both ways.
TEST_F(InTheHub, ChargingFromAWallAndStunnedAtItTheAuraAndTheStarsGoWithThePlayer)
{
    Vec3 foot;
    ASSERT_TRUE(FootInFrontOf(*frames->Named("Ledge"), {}, 0.0f, PlayerRadius + 50.0f, foot));
    frames->Stand(foot, 0.0f);
    orbit->SetYaw(0.0f);
    orbit->ResetPitch();
    const float seconds = 1.0f / 60.0f;
    for (int frame = 0; frame < 15; ++frame)
    {
        frames->Step(seconds);
    }
    auto* state = frames->Player().GetComponent<PlayerStateComponent>();
    const auto charge = [](std::uint8_t pressed)
    {
        GameInputEvent::ActionCharge event;
        event.value.state = pressed;
        Kiv::Event::Dispatch(event);
    };
    // The frame drawn: the effect's particle systems in its render list, or none of them; and with which
    // player. [whole, fading] frames each way, per effect.
    int aura[2] = {0, 0};
    int stars[2] = {0, 0};
    const auto drawAndCheck = [&](const Kiv::VFXActor* effect, int(&seen)[2], const std::string& at)
    {
        frames->Draw();
        if (effect == nullptr)
        {
            return;
        }
        const float opacity = collision->SeeThroughOpacity(&frames->Player());
        const std::vector<EmitterOwner*>& drawnSystems =
            frames->GetGame().GetFrameRenderList().particleSystems;
        for (const auto& particles : effect->GetParticleSystems())
        {
            if (particles == nullptr || particles->component == nullptr)
            {
                continue;
            }
            const bool drawn = std::find(drawnSystems.begin(), drawnSystems.end(),
                                         particles->component.get()) != drawnSystems.end();
            if (opacity < 1.0f)
            {
                EXPECT_FALSE(drawn) << "drawn while the player fades (at " << opacity << "), " << at;
            }
            else
            {
                EXPECT_TRUE(drawn) << "not drawn with a whole player, " << at;
            }
            ++seen[opacity < 1.0f ? 1 : 0];
        }
    };

    // Away from the wall: the aura comes a tenth of a second into the charge.
    charge(1);
    for (int frame = 0; frame < 60; ++frame)
    {
        frames->Step(seconds);
        if (frame % 12 == 0)
        {
            drawAndCheck(state->chargeEffect, aura, "charging away, frame " + std::to_string(frame));
        }
    }
    charge(2);
    // Turned round, into the wall until it stuns.
    orbit->SetYaw(180.0f * Degree);
    for (int frame = 0; frame < 15; ++frame)
    {
        frames->Step(seconds);
    }
    charge(1);
    for (int frame = 0; frame < 180 && state->current.status != PlayerStatus::Stunned; ++frame)
    {
        frames->Step(seconds);
    }
    charge(2);
    ASSERT_EQ(state->current.status, PlayerStatus::Stunned) << "the charge never met the wall";
    // The camera behind the player, away from the wall; then turned round to stand between it and the wall.
    for (int frame = 0; frame < 2; ++frame)
    {
        frames->Step(seconds);
        drawAndCheck(state->stunEffect, stars, "stunned, frame " + std::to_string(frame));
    }
    orbit->SetYaw(0.0f);
    for (int frame = 0; frame < 2; ++frame)
    {
        frames->Step(seconds);
        drawAndCheck(state->stunEffect, stars, "stunned, turned to the wall, frame " + std::to_string(frame));
    }
    // The stun runs out before the next test.
    for (int frame = 0; frame < 60 && state->current.status != PlayerStatus::None; ++frame)
    {
        frames->Step(seconds);
    }
    EXPECT_GT(aura[0], 0) << "the aura never showed with a whole player";
    EXPECT_GT(aura[1], 0) << "the aura never showed with a fading player";
    EXPECT_GT(stars[0], 0) << "the stars never showed with a whole player";
    EXPECT_GT(stars[1], 0) << "the stars never showed with a fading player";
}

// At the hub's start, nothing near: at every pitch the mouse allows, the player standing is drawn whole.
TEST_F(InTheHub, ThePlayerInTheOpenIsDrawnWholeAtEveryPitch)
{
    ASSERT_TRUE(StandAtTheStart());
    orbit->SetYaw(0.0f);
    constexpr int Pitches = 12;
    for (int step = 0; step <= Pitches; ++step)
    {
        const float pitch = orbit->myMinPitchRadians + (orbit->myMaxPitchRadians - orbit->myMinPitchRadians) *
                                                           static_cast<float>(step) / Pitches;
        SCOPED_TRACE("pitch " + std::to_string(pitch / Degree));
        orbit->myPitch = pitch;
        for (int frame = 0; frame < 60; ++frame)
        {
            frames->Step(1.0f / 60.0f);
        }
        ExpectDrawnWholeAtTheOrbitsDistance();
    }
}

// Gliding down the path, arms spread wide, the player is drawn whole: what its body covers of the picture,
// not the rectangle round its spread arms, is what fades it.
TEST_F(InTheHub, ThePlayerGlidingInTheOpenIsDrawnWhole)
{
    ASSERT_TRUE(StandAtTheStart());
    UnlockTheGlide();
    orbit->SetYaw(0.0f);
    orbit->ResetPitch();
    for (int frame = 0; frame < 60; ++frame)
    {
        frames->Step(1.0f / 60.0f);
    }
    auto* controller = frames->Player().GetComponent<PhysXPlayerControllerComponent>();
    GameFrames::Move(0.0f, 1.0f);
    Jump(1);
    frames->Step(1.0f / 60.0f);
    Jump(2);
    int frame = 0;
    for (; frame < 120 && controller->GetVelocity().y > 0.0f; ++frame)
    {
        frames->Step(1.0f / 60.0f);
    }
    Jump(1);
    frames->Step(1.0f / 60.0f);
    Jump(2);
    int checked = 0;
    for (frame = 0; frame < 300 && !controller->IsGrounded(); ++frame)
    {
        frames->Step(1.0f / 60.0f);
        // From a third of a second into the glide, when the camera has settled behind the spread arms.
        if (frame >= 20 && frame % 10 == 0)
        {
            SCOPED_TRACE("gliding, frame " + std::to_string(frame));
            ExpectDrawnWholeAtTheOrbitsDistance();
            ++checked;
        }
    }
    GameFrames::Move(0.0f, 0.0f);
    EXPECT_GE(checked, 3) << "the glide lasted";
    EXPECT_GT(carriedDrawn, 0) << "the glide's effects were not drawn with the player";
}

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

class OneView : public InTheHub, public testing::WithParamInterface<ViewCase>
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
                         testing::Values(ViewCase{Places[0], 60.0f}, ViewCase{Places[9], 0.0f},
                                         ViewCase{Places[10], 0.0f}),
                         [](const testing::TestParamInfo<ViewCase>& info)
                         { return "Place" + std::to_string(info.index); });
}  // namespace
