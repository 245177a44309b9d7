/*
 * Drives capsule controllers through small hand-built scenes and checks where they end up and
 * which collision flags a move reports. A typical test builds a floor and obstacles, settles the
 * capsule with a few short downward moves, then calls Move once a frame and steps the world after
 * it. Lengths are in centimetres. The expected positions follow from the capsule's shape: a radius
 * of 20 and a half-height of 70 put the centre 90 above the foot, apart from a gap of 0.02.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "PhysicsTestSupport.h"
#include "engine/world/physics/CapsuleController.h"
#include "engine/world/physics/ControllerFilter.h"
#include "engine/world/physics/ControllerHitCallback.h"
#include "engine/world/physics/JumpTuning.h"
#include "engine/world/physics/RigidActor.h"

using namespace PhysicsTest;
using Kiv::ControllerCollisionFlag::Down;
using Kiv::ControllerCollisionFlag::Sides;
using Kiv::ControllerCollisionFlag::Up;

namespace
{
constexpr float kDt = 1.0f / 60.0f;

// Keeps copies of the hits in the order they are reported, so a test can look at them after the
// move has returned.
struct RecordingHits : Kiv::ControllerHitCallback
{
    void onShapeHit(const Kiv::ControllerShapeHit& hit) override { shapes.push_back(hit); }
    void onControllerHit(const Kiv::ControllersHit& hit) override { controllers.push_back(hit); }
    std::vector<Kiv::ControllerShapeHit> shapes;
    std::vector<Kiv::ControllersHit> controllers;
};

// Gives the same answer for any pair: true makes the capsules block each other, false lets them
// pass. The count shows that the move asked the filter at all.
struct FixedFilter : Kiv::ControllerFilter
{
    explicit FixedFilter(bool answer) : answer(answer) {}
    bool filter(const Kiv::CapsuleController&, const Kiv::CapsuleController&) override
    {
        ++calls;
        return answer;
    }
    bool answer;
    int calls = 0;
};

class CapsuleMoves : public PhysicsWorld
{
protected:
    // A walk at speed (cm/s) with the standing vertical speed of a grounded character.
    std::uint8_t Walk(Kiv::CapsuleController* c, const Vec3& velocity, int frames,
                      Kiv::ControllerFilter* filter = nullptr)
    {
        // Holds the flags of the last move alone, so a contact made earlier in the walk and then
        // lost does not show in the result. With no frames the result is 0.
        std::uint8_t flags = 0;
        for (int i = 0; i < frames; ++i)
        {
            // Move takes a distance, not a speed, hence the scaling: 300 cm/s becomes 5 cm a
            // frame. Moves shorter than 0.001 are not carried out.
            flags = c->Move(velocity * kDt, 0.001f, kDt, 7, filter);
            Step();
        }
        return flags;
    }

    double Foot(const Kiv::CapsuleController* c) const { return c->GetFootPosition().y; }
};

TEST_F(CapsuleMoves, StandsOnGroundAndLandsWithTheDownFlag)
{
    AddMeshFloor(0.0f, 1000.0f);
    Kiv::CapsuleController* c = AddCapsule({0, 100, 0});
    ASSERT_NE(c, nullptr);
    // From a foot height of 100 this move ends at 50 in free air. The next asks for 80 more, down
    // to -30, and the floor cuts it short at 0, which raises Down.
    EXPECT_EQ(c->Move({0, -50, 0}, 0.001f, kDt, 7, nullptr), 0) << "still in the air";
    EXPECT_NEAR(Foot(c), 50.0, 0.05);
    EXPECT_EQ(c->Move({0, -80, 0}, 0.001f, kDt, 7, nullptr), Down);
    EXPECT_NEAR(Foot(c), 0.0, 0.2);
    EXPECT_EQ(Walk(c, {0, -10, 0}, 10), Down);
    EXPECT_NEAR(Foot(c), 0.0, 0.2);
}

TEST_F(CapsuleMoves, ClimbsAStepBelowTheOffsetAndStopsAtOneAbove)
{
    struct Case
    {
        float stepHeight;
        bool climbs;
    } cases[] = {{15.0f, true}, {30.0f, false}};
    for (const Case& c : cases)
    {
        SetUp();
        AddMeshFloor(0.0f, 1000.0f);
        // Centred at half the step height with an equal half extent, the box stands on the floor
        // with its top at stepHeight and its near face at x = 100.
        AddBox(PhysXActorType::Static, {200, c.stepHeight * 0.5f, 0}, {100, c.stepHeight * 0.5f, 200});
        Kiv::CapsuleController* capsule = AddCapsule({0, 0, 0});
        Walk(capsule, {0, -10, 0}, 2);
        std::uint8_t flags = 0;
        bool sides = false;
        // 50 frames of 5 cm would reach x = 250, past the near face and short of the far one at
        // 300, so a capsule that climbs ends up standing on the box.
        for (int i = 0; i < 50; ++i)
        {
            flags = capsule->Move(Vec3{300.0f, -10.0f, 0.0f} * kDt, 0.001f, kDt, 7, nullptr);
            // Gathered over the whole walk, because flags keeps just the last frame and would lose
            // a side contact made while stepping up.
            sides = sides || (flags & Sides);
            Step();
        }
        if (c.climbs)
        {
            EXPECT_GT(capsule->GetPosition().x, 200.0) << c.stepHeight;
            EXPECT_NEAR(Foot(capsule), c.stepHeight, 0.3) << c.stepHeight;
            EXPECT_TRUE(flags & Down);
            EXPECT_FALSE(sides) << "a climbable step is no wall";
        }
        else
        {
            EXPECT_NEAR(capsule->GetPosition().x, 100.0 - 20.0, 0.5) << "stopped by the face";
            EXPECT_NEAR(Foot(capsule), 0.0, 0.3);
            EXPECT_TRUE(flags & Sides);
            EXPECT_TRUE(flags & Down);
        }
        TearDown();
    }
}

TEST_F(CapsuleMoves, SlidesDownASlopeSteeperThanTheLimit)
{
    AddMeshFloor(-2000.0f, 3000.0f);
    // A 70 degree slope falling towards +x.
    const float angle = 70.0f * 0.017453292f;
    Mat pose = Mat::CreateRotationAroundZ(-angle);
    pose.SetPosition({0, 0, 0});
    AddStaticBox(pose, {1000, 10, 400});
    Kiv::CapsuleController* c = AddCapsule({0, 0, 0});
    // Place it just above the surface, then let gravity act as the character component does.
    const Vec3 normal = Mat::CreateRotationAroundZ(-angle).GetUp();
    // The centre of the lower sphere has to lie 31 from the box's middle plane: 10 of half
    // thickness, 20 of radius and 1 of clearance. SetPosition takes the centre of the whole
    // capsule, so the next line adds the half-height of 70.
    c->SetPosition({normal.x * (10.0f + 20.0f + 1.0f), normal.y * (10.0f + 20.0f + 1.0f), 0.0});
    c->SetPosition({c->GetPosition().x, c->GetPosition().y + 70.0, 0.0});
    Kiv::JumpTuning tuning;
    tuning.Derive();
    float vy = 0.0f;
    const auto start = c->GetPosition();
    std::uint8_t flags = 0;
    for (int i = 0; i < 30; ++i)
    {
        vy = tuning.Integrate(vy, kDt);
        flags = c->Move({0.0f, vy * kDt, 0.0f}, 0.001f, kDt, 7, nullptr);
        Step();
        EXPECT_FALSE(flags & Down) << "steep ground is not ground, frame " << i;
        if (flags & Down)
        {
            break;
        }
    }
    const auto end = c->GetPosition();
    EXPECT_LT(end.y, start.y - 50.0);
    EXPECT_GT(end.x, start.x + 15.0) << "slid along the slope, away from it";
    // It stays outside the slope: its distance from the plane is at least the radius.
    const double distance = end.x * normal.x + (end.y - 70.0) * normal.y;
    // Taking 70 off the height gave the lower sphere's centre again. Touching the slope, it is 30
    // from the box's middle plane; 1 is left as slack.
    EXPECT_GT(distance, 10.0 + 20.0 - 1.0);
}

TEST_F(CapsuleMoves, WalkingAtAnAngleIntoAWallSlidesAlongIt)
{
    AddMeshFloor(0.0f, 2000.0f);
    AddBox(PhysXActorType::Static, {100, 100, 0}, {10, 100, 1000});  // face at x = 90
    Kiv::CapsuleController* c = AddCapsule({0, 0, 0});
    Walk(c, {0, -10, 0}, 2);
    const float speed = 300.0f;
    // Half a radian off the x axis gives about 263 cm/s into the wall and 144 along it, so the
    // capsule meets the wall after some 16 frames.
    const Vec3 velocity{speed * std::cos(0.5f), -10.0f, speed * std::sin(0.5f)};
    double lastZ = c->GetPosition().z;
    int stuckFrames = 0;
    for (int i = 0; i < 120; ++i)
    {
        const std::uint8_t flags = c->Move(velocity * kDt, 0.001f, kDt, 7, nullptr);
        Step();
        EXPECT_LE(c->GetPosition().x, 90.0 - 20.0 + 0.01) << "never inside the wall, frame " << i;
        if (c->GetPosition().x > 69.0)
        {
            EXPECT_TRUE(flags & Sides);
            // Free movement gains about 2.4 cm in z a frame; a frame that gains less than half of
            // that counts as stuck.
            stuckFrames += c->GetPosition().z - lastZ < 0.5 * speed * std::sin(0.5f) * kDt;
        }
        lastZ = c->GetPosition().z;
    }
    EXPECT_NEAR(c->GetPosition().x, 70.0, 0.5);
    EXPECT_EQ(stuckFrames, 0) << "keeps its speed along the wall";
    EXPECT_NEAR(c->GetPosition().z, 120.0 * speed * std::sin(0.5f) * kDt, 5.0);
}

TEST_F(CapsuleMoves, CeilingSetsTheUpFlag)
{
    AddMeshFloor(0.0f, 1000.0f);
    AddBox(PhysXActorType::Static, {0, 260, 0}, {200, 10, 200});  // underside at 250
    Kiv::CapsuleController* c = AddCapsule({0, 0, 0});
    Walk(c, {0, -10, 0}, 2);
    std::uint8_t flags = 0;
    // The capsule's top starts near 180 and rises 16.7 a frame, so it meets the underside at 250
    // in the fifth frame. The limit of 30 just bounds the loop.
    for (int i = 0; i < 30 && !(flags & Up); ++i)
    {
        flags = c->Move(Vec3{0, 1000, 0} * kDt, 0.001f, kDt, 7, nullptr);
    }
    EXPECT_TRUE(flags & Up);
    EXPECT_NEAR(c->GetPosition().y + 90.0, 250.0, 0.2);
}

TEST_F(CapsuleMoves, JumpFromTheTuningReachesItsHeightAndLands)
{
    AddMeshFloor(0.0f, 1000.0f);
    Kiv::CapsuleController* c = AddCapsule({0, 0, 0});
    Walk(c, {0, -10, 0}, 2);
    Kiv::JumpTuning tuning;
    tuning.jumpHeight = 300.0f;
    tuning.jumpTimeToPeak = 0.4f;
    tuning.jumpTimeToDescent = 0.5f;
    tuning.Derive();
    // Rising gravity while going up, the apex hang near the top, the falling gravity after.
    float vy = tuning.jumpSpeed;
    double peak = 0.0;
    int peakFrame = 0;
    int landedFrame = 0;
    for (int i = 1; i <= 120; ++i)
    {
        // Integrate is not used here: it brakes a rise with riseGravity, by default nine times
        // risingGravity, and the jump would end far below jumpHeight.
        const float g =
            vy > 0.0f ? tuning.risingGravity
                      : (vy >= -tuning.apexHangThreshold ? tuning.apexGravityMultiplier * tuning.risingGravity
                                                         : tuning.fallingGravity);
        vy += g * kDt;
        const std::uint8_t flags = c->Move({0, vy * kDt, 0}, 0.001f, kDt, 7, nullptr);
        Step();
        if (Foot(c) > peak)
        {
            peak = Foot(c);
            peakFrame = i;
        }
        // The speed must be negative, so that a floor contact reported during take-off is not
        // mistaken for the landing.
        if ((flags & Down) && vy < 0.0f)
        {
            landedFrame = i;
            break;
        }
    }
    // Take-off is at 2 * 300 / 0.4 = 1500 and each frame takes off 62.5 before the move. The steps
    // therefore add up to about 287.5 after 24 frames, a little under 300 but within the 5
    // percent.
    EXPECT_NEAR(peak, 300.0, 300.0 * 0.05);
    EXPECT_NEAR(peakFrame * kDt, 0.4, 0.05);
    EXPECT_GT(landedFrame, peakFrame);
    EXPECT_NEAR(Foot(c), 0.0, 0.3);
}

TEST_F(CapsuleMoves, CapsulesBlockEachOtherUnlessTheFilterLetsThemPass)
{
    AddMeshFloor(0.0f, 1000.0f);
    Actor* a = MakeActor();
    Actor* b = MakeActor();
    RecordingHits hits;
    Kiv::ControllerDesc desc;
    Kiv::CapsuleController* mover = AddCapsule({0, 0, 0}, a);
    Kiv::CapsuleController* other = AddCapsule({200, 0, 0}, b, 40.0f);
    (void)desc;
    FixedFilter block(true);
    Walk(mover, {300, -10, 0}, 60, &block);
    // Radii of 20 and 40 keep the centres 60 apart, so the mover stops at 140 although the walk
    // asks for 300.
    EXPECT_NEAR(mover->GetPosition().x, 200.0 - 60.0, 0.5);
    EXPECT_GT(block.calls, 0);
    EXPECT_DOUBLE_EQ(other->GetPosition().x, 200.0);

    FixedFilter pass(false);
    Walk(mover, {300, -10, 0}, 60, &pass);
    // The second walk starts at 140, so passing 300 means going through the capsule at 200 and out
    // on the other side.
    EXPECT_GT(mover->GetPosition().x, 300.0);
}

TEST_F(CapsuleMoves, HitsReachTheReportDuringTheMove)
{
    AddMeshFloor(0.0f, 1000.0f);
    Actor* floorless = MakeActor();
    (void)floorless;
    RecordingHits hits;
    Kiv::ControllerDesc desc;
    desc.radius = 20.0f;
    desc.height = 140.0f;
    desc.stepOffset = 20.0f;
    desc.slopeLimit = 0.5f;
    desc.hitReport = &hits;
    desc.position = {0.0f, 100.0f, 0.0f};
    Kiv::CapsuleController* c = Physics().CreateController(desc);
    Kiv::CapsuleController* target = AddCapsule({100, 0, 0});
    c->Move({0, -20, 0}, 0.001f, kDt, 7, nullptr);
    ASSERT_EQ(hits.shapes.size(), 1u);
    EXPECT_EQ(hits.shapes[0].controller, c);
    EXPECT_NEAR(hits.shapes[0].worldNormal.y, 1.0f, 1e-3f);
    EXPECT_NEAR(hits.shapes[0].worldPos.y, 0.0, 0.1);
    EXPECT_NEAR(hits.shapes[0].dir.y, -1.0f, 1e-5f);
    EXPECT_FALSE(hits.shapes[0].triggerShape);
    hits.shapes.clear();
    c->Move({100, 0, 0}, 0.001f, kDt, 7, nullptr);
    ASSERT_EQ(hits.controllers.size(), 1u);
    EXPECT_EQ(hits.controllers[0].other, target);
    // The normal points from the struck capsule back towards the mover, which came from -x.
    EXPECT_NEAR(hits.controllers[0].worldNormal.x, -1.0f, 1e-2f);

    // Below the minimum distance nothing moves.
    const auto before = c->GetPosition();
    c->Move({0.0005f, 0, 0}, 0.001f, kDt, 7, nullptr);
    EXPECT_DOUBLE_EQ(c->GetPosition().x, before.x);
}

TEST_F(CapsuleMoves, PositionsAndFootPositions)
{
    Kiv::CapsuleController* c = AddCapsule({0, 0, 0});
    c->SetFootPosition({10.0, 20.0, 30.0});
    EXPECT_NEAR(c->GetFootPosition().y, 20.0, 1e-9);
    // Foot height 20, the gap of 0.02, radius 20 and half-height 70 make 110.02.
    EXPECT_NEAR(c->GetPosition().y, 20.0 + 0.02 + 20.0 + 70.0, 1e-5);
    c->SetPosition({1.0, 2.0, 3.0});
    EXPECT_DOUBLE_EQ(c->GetPosition().z, 3.0);
    Kiv::ControllerDesc bad;
    bad.radius = 0.0f;
    EXPECT_EQ(Physics().CreateController(bad), nullptr);
}
}  // namespace
