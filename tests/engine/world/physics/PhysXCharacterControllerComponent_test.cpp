/*
 * Runs the character component together with its actor and capsule in a physics scene. The fixture
 * points the asset root at the sample files, and the jump values are derived by the time Character
 * returns. A test then sets a velocity and calls Update, which applies gravity or damping, moves
 * the capsule, reports touches and writes the new place back to the actor's transform. The ground
 * and ceiling probes are also called directly, and a component left without a capsule has to keep
 * working.
 */
#include "engine/world/components/PhysXCharacterControllerComponent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "PhysicsTestSupport.h"
#include "engine/assets/AssetRoots.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/world/Actor.h"
#include "engine/world/physics/CapsuleController.h"
#include "engine/world/physics/PhysicsPose.h"
#include "engine/world/physics/RigidActor.h"

using namespace PhysicsTest;

namespace
{
constexpr float kFrameDt = 1.0f / 60.0f;

class CharacterComponent : public PhysicsWorld
{
protected:
    void SetUp() override
    {
        PhysicsWorld::SetUp();
        // The sample jump file: every tuning value at its default.
        previousRoot = EngineAssetRoot;
        // KIV_SOURCE_DIR must be set, since a path cannot be built from a null pointer. The root
        // is a global that TearDown restores; a second SetUp without a TearDown between would save
        // the test's own root as the previous one.
        EngineAssetRoot = std::filesystem::path(std::getenv("KIV_SOURCE_DIR")) / "EngineAssets";
    }
    void TearDown() override
    {
        EngineAssetRoot = previousRoot;
        PhysicsWorld::TearDown();
    }

    std::filesystem::path previousRoot;

    PhysXCharacterControllerComponent* Character(Actor* actor, float radius = 20.0f)
    {
        auto* component = actor->AddComponent<PhysXCharacterControllerComponent>();
        component->CreateController(radius, 140.0f, 20.0f, 65.0f, true, "");
        return component;
    }
};

TEST_F(CharacterComponent, CreatesTheCapsuleAboveTheActorAndDerivesTheJump)
{
    Actor* player = MakeActor(1);
    player->transform.SetPosition({10, 20, 30});
    PhysXCharacterControllerComponent* c = Character(player);
    ASSERT_NE(c->GetController(), nullptr);
    EXPECT_TRUE(c->IsControllerCreated());
    // The actor's position is the capsule's foot: 20, plus the radius of 20 and the half-height of
    // 70, puts the centre at 110.
    EXPECT_FLOAT_EQ(c->GetPosition().y, 20.0f + 20.0f + 70.0f);
    // The component gives the limit in radians, about 1.134, while the capsule holds its cosine,
    // about 0.423, so the two are not interchangeable.
    EXPECT_NEAR(c->GetSlopeLimit(), 65.0f * 0.017453292f, 1e-6f);
    EXPECT_NEAR(c->GetController()->GetSlopeLimit(), std::cos(65.0f * 0.017453292f), 1e-6f);
    EXPECT_FLOAT_EQ(c->GetJumpTuning().jumpSpeed, 2000.0f);
    EXPECT_FLOAT_EQ(c->GetJumpTuning().riseGravity, -36000.0f);
    EXPECT_EQ(c->GetController()->GetNonWalkableMode(), Kiv::NonWalkableMode::PreventClimbingAndForceSliding);
    EXPECT_EQ(c->GetController()->GetOwner(), player);
}

TEST_F(CharacterComponent, WithoutPhysicsOrSceneThereIsNoCapsule)
{
    // First the physics service exists but has no scene to hold a capsule; after the registry is
    // cleared further down, the service is gone as well. The component has to accept calls in both
    // states.
    Physics().DestroyScene("Test");
    Actor* a = MakeActor();
    PhysXCharacterControllerComponent* noScene = Character(a);
    EXPECT_EQ(noScene->GetController(), nullptr);
    EXPECT_FLOAT_EQ(noScene->GetJumpTuning().jumpSpeed, 2000.0f) << "derived anyway";
    noScene->Update(kFrameDt);
    Kiv::ServiceRegistry::Clear();
    Actor* b = MakeActor();
    PhysXCharacterControllerComponent* none = Character(b);
    EXPECT_FALSE(none->IsControllerCreated());
    none->SetPosition({1, 2, 3});
    // With no capsule to hold a position it reads as zero, in spite of the SetPosition call.
    EXPECT_FLOAT_EQ(none->GetPosition().y, 0.0f);
}

TEST_F(CharacterComponent, GroundedUpdatesDampAndStopTheWalk)
{
    AddMeshFloor(0.0f, 2000.0f);
    Actor* a = MakeActor();
    PhysXCharacterControllerComponent* c = Character(a);
    c->Update(kFrameDt);
    c->SetVelocity({100.0f, c->GetVelocity().y, 0.0f});
    int updates = 0;
    while (c->GetVelocity().x != 0.0f && updates < 20)
    {
        a->Update(kFrameDt);
        ++updates;
        EXPECT_TRUE(c->CollidedDown());
        EXPECT_FLOAT_EQ(c->GetVelocity().y, -10.0f);
    }
    // 100 * 0.6^6 is about 4.7, whose square is still above the cut-off of 10. The seventh update
    // brings 2.8, with a square of 7.8, and so the speed becomes zero.
    EXPECT_LE(updates, 7);
    EXPECT_NEAR(a->transform(3, 1), 0.0f, 0.3f) << "the actor stands at the capsule's foot";
    EXPECT_GT(a->transform(3, 0), 1.0f);

    // Grounded damping (x 0.6) first, then the cut-off of squares under 10.
    c->SetVelocity({10.0f, -10.0f, 5.0f});
    c->Update(kFrameDt);
    // The cut-off works on each axis by itself: 10 becomes 6, whose square of 36 is kept, while 5
    // becomes 3, whose square of 9 is dropped.
    EXPECT_FLOAT_EQ(c->GetVelocity().x, 6.0f);
    EXPECT_FLOAT_EQ(c->GetVelocity().z, 0.0f);
}

// A velocity that is not a number (from movement code or tuning gone wrong) never reaches the capsule.
TEST_F(CharacterComponent, ANonFiniteVelocityNeverMovesTheCapsule)
{
    AddMeshFloor(0.0f, 2000.0f);
    Actor* a = MakeActor();
    a->transform.SetPosition({50, 0, 50});
    PhysXCharacterControllerComponent* c = Character(a);
    c->Update(kFrameDt);
    const auto before = c->GetPosition();
    // Both kinds are tried because a range check can catch infinity and still miss NaN, with which
    // every ordered comparison is false.
    c->SetVelocity({std::numeric_limits<float>::quiet_NaN(), 0.0f, std::numeric_limits<float>::infinity()});
    c->Update(kFrameDt);
    const auto after = c->GetPosition();
    EXPECT_TRUE(std::isfinite(after.x) && std::isfinite(after.y) && std::isfinite(after.z));
    EXPECT_NEAR(after.x, before.x, 1e-3f);
    EXPECT_NEAR(after.z, before.z, 1e-3f);
    EXPECT_TRUE(std::isfinite(a->transform(3, 0)));
}

TEST_F(CharacterComponent, JumpRisesUnderTheRiseGravityAndStopsAtACeiling)
{
    AddMeshFloor(0.0f, 2000.0f);
    Actor* a = MakeActor();
    PhysXCharacterControllerComponent* c = Character(a);
    c->Update(kFrameDt);
    c->SetVelocity({0, 2000, 0});
    // The rise gravity of -36000 takes 600 off the speed in each frame of 1/60 s.
    for (float expected : {1400.0f, 800.0f, 200.0f})
    {
        c->Update(kFrameDt);
        EXPECT_NEAR(c->GetVelocity().y, expected, 0.01f);
        EXPECT_FALSE(c->CollidedDown());
    }

    AddBox(PhysXActorType::Static, {0, 200, 0}, {100, 10, 100});  // underside at 190
    c->SetVelocity({0, 2000, 0});
    for (int i = 0; i < 5 && !c->CollidedUp(); ++i)
    {
        c->Update(kFrameDt);
    }
    EXPECT_TRUE(c->CollidedUp());
    // Without this stop the character would hang under the ceiling until gravity had used up the
    // rest of its upward speed.
    EXPECT_FLOAT_EQ(c->GetVelocity().y, 0.0f);
}

TEST_F(CharacterComponent, ProbesFindGroundSlopesAndCeilings)
{
    AddMeshFloor(0.0f, 2000.0f);
    Actor* a = MakeActor();
    PhysXCharacterControllerComponent* c = Character(a);
    EXPECT_TRUE(c->CheckGround());
    EXPECT_NEAR(c->GetGroundNormal().y, 1.0f, 1e-5f);

    // A 70 degree slope under another actor: not walkable with a 65 degree limit.
    Mat pose = Mat::CreateRotationAroundZ(-70.0f * 0.017453292f);
    pose.SetPosition({1000, 0, 0});
    AddStaticBox(pose, {200, 10, 200});
    Actor* b = MakeActor();
    b->transform.SetPosition({1000, 32, 0});  // the surface is at 29.2 here
    PhysXCharacterControllerComponent* onSlope = Character(b);
    // The probe hits the slope but refuses it: the normal's y is about 0.342, below the 0.423 that
    // belongs to 65 degrees. The normal is stored all the same.
    EXPECT_FALSE(onSlope->CheckGround());
    EXPECT_NEAR(onSlope->GetGroundNormal().y, std::cos(70.0f * 0.017453292f), 1e-3f);

    // The capsule is 140 plus two radii of 20 tall, so standing at 0 its top just meets this
    // underside.
    AddBox(PhysXActorType::Static, {0, 190, 0}, {100, 10, 100});  // underside at 180
    c->SetVelocity({0, 300, 0});
    c->CheckCeiling();
    EXPECT_NEAR(c->GetVelocity().y, 0.0f, 1e-3f) << "a ceiling facing straight down stops the rise";
}

// The movement and the controller probe the same spot in one update and the second probe may reuse the
// first's answer: whatever changes under the actor between two probes must still be seen.
TEST_F(CharacterComponent, ARepeatedGroundProbeSeesWhateverChangedUnderTheActor)
{
    // A kinematic platform under x = 0 and a dynamic block with nothing under it at x = 1000, both with
    // their tops at 0; no ground at x = -1000.
    struct Level
    {
        Actor* actor;
        Kiv::RigidActor* platform;
        PhysXCharacterControllerComponent* character;
    };
    struct Case
    {
        const char* what;
        float startX;
        std::function<void(Level&)> change;
        // Means walkable ground, not merely a hit: the tilted platform is hit and still has to
        // give false.
        bool groundAfter;
        float normalYAfter;  // checked where the probe hits
    };
    const float steep = std::cos(70.0f * 0.017453292f);
    const Case cases[] = {
        {"nothing changed", 0.0f, [](Level&) {}, true, 1.0f},
        {"the platform moved away", 0.0f,
         [](Level& l) {
             l.platform->SetGlobalPose(Kiv::MatrixToPose(Mat::CreateTranslation({0, -10, 5000})));
         },
         false, 0.0f},
        {"the platform tilted too steep", 0.0f,
         [](Level& l)
         {
             Mat tilted = Mat::CreateRotationAroundZ(-70.0f * 0.017453292f);
             tilted.SetPosition({0, -30, 0});  // its surface 0.8 below the foot
             l.platform->SetGlobalPose(Kiv::MatrixToPose(tilted));
         },
         false, steep},
        {"the platform's collision was turned off", 0.0f,
         [](Level& l) { l.platform->SetCollisionEnabled(false); }, false, 0.0f},
        {"the block fell in world steps", 1000.0f, [this](Level&) { Step(30); }, false, 0.0f},
        {"the actor moved over nothing", 0.0f,
         [](Level& l) {
             l.actor->transform.SetPosition({-1000, 0, 0});
         },
         false, 0.0f},
        {"a block was made under the actor", -1000.0f,
         [this](Level&) {
             AddBox(PhysXActorType::Static, {-1000, -10, 0}, {100, 10, 100});
         },
         true, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The test framework has already set the world up once, so a round begins by taking it
        // down. The last round leaves a fresh world for the framework's own TearDown.
        TearDown();
        SetUp();
        Level level{MakeActor(), AddBox(PhysXActorType::Kinematic, {0, -10, 0}, {100, 10, 100}), nullptr};
        AddBox(PhysXActorType::Dynamic, {1000, -10, 0}, {100, 10, 100});
        level.actor->transform.SetPosition({c.startX, 0, 0});
        level.character = Character(level.actor);
        // This first probe supplies the answer that could be reused; without it the second would
        // have nothing outdated to return. The start at -1000 is the one with no ground.
        ASSERT_EQ(level.character->CheckGround(), c.startX != -1000.0f);
        c.change(level);
        EXPECT_EQ(level.character->CheckGround(), c.groundAfter);
        if (c.normalYAfter != 0.0f)
        {
            EXPECT_NEAR(level.character->GetGroundNormal().y, c.normalYAfter, 1e-3f);
        }
    }
}

TEST_F(CharacterComponent, ActiveCharactersPushEachOtherInactiveOnesPass)
{
    AddMeshFloor(0.0f, 2000.0f);
    Actor* a = MakeActor(3);
    Actor* b = MakeActor(3);
    b->transform.SetPosition({200, 0, 0});
    PhysXCharacterControllerComponent* mover = Character(a, 40.0f);
    Character(b, 40.0f);
    mover->Update(kFrameDt);
    for (int i = 0; i < 30; ++i)
    {
        // The sideways speed is set again each frame because grounded damping would wear it down;
        // the vertical speed is left as the component made it.
        mover->SetVelocity({600, mover->GetVelocity().y, 0});
        mover->Update(kFrameDt);
    }
    // Two radii of 40 hold the centres 80 apart, which stops the mover at 200 - 80 = 120.
    EXPECT_NEAR(mover->GetPosition().x, 120.0f, 0.5f);
    bool stayReported = false;
    for (const Received& r : Events(b))
    {
        // The whole list is searched, since the push need not be the last touch this actor
        // received.
        stayReported =
            stayReported || (r.kind == Received::Stay && r.other == a && r.info.hitController == 1);
    }
    EXPECT_TRUE(stayReported) << "the other character hears of the push";

    b->SetActive(false);
    for (int i = 0; i < 30; ++i)
    {
        mover->SetVelocity({600, mover->GetVelocity().y, 0});
        mover->Update(kFrameDt);
    }
    // Past 250 the mover is beyond the other's centre at 200, which it could not reach while that
    // character was active.
    EXPECT_GT(mover->GetPosition().x, 250.0f);
}

TEST_F(CharacterComponent, GroundTouchesReachBothActors)
{
    Actor* ground = MakeActor(5);
    AddMeshFloor(0.0f, 2000.0f, ground);
    Actor* a = MakeActor();
    a->transform.SetPosition({0, 5, 0});
    PhysXCharacterControllerComponent* c = Character(a);
    // The character starts 5 above the floor, so the first touch comes after a short fall; 60
    // updates bound the wait.
    for (int i = 0; i < 60 && Events(a).empty(); ++i)
    {
        c->Update(kFrameDt);
    }
    // Has to end the test on failure, because back() on an empty list is undefined.
    ASSERT_FALSE(Events(a).empty());
    const Received& mine = Events(a).back();
    EXPECT_EQ(mine.kind, Received::Stay);
    EXPECT_EQ(mine.other, ground);
    EXPECT_EQ(mine.info.fromController, 1);
    EXPECT_EQ(mine.info.hitShape, 1);
    EXPECT_NEAR(mine.info.normal.y, 1.0f, 1e-3f);
    // The ground's actor hears of the same touch with the character as the other side, so either
    // of them can react to it.
    ASSERT_FALSE(Events(ground).empty());
    EXPECT_EQ(Events(ground).back().other, a);
}
}  // namespace
