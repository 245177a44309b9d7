/*
 * Casts rays and sweeps shapes through a small physics scene and checks which actor is hit, how
 * far away and with what normal. The shared fixture lays a trigger, a dynamic crate and a static
 * wall along +x, so expected distances are simple sums, such as 90 - 10 for a sphere of radius 10
 * swept at the crate. Some tests add floors, boxes or capsules before querying. The queries read
 * the active scene as it stands, so no test here steps the simulation.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "PhysicsTestSupport.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/world/physics/CapsuleController.h"
#include "engine/world/physics/QueryActorFilter.h"
#include "engine/world/physics/RaycastQuery.h"
#include "engine/world/physics/RigidActor.h"
#include "engine/world/physics/SweepQuery.h"

using namespace PhysicsTest;

namespace
{
// The base fixture builds a fresh scene for each test, so a change such as disabling the crate
// does not reach the next one.
class PhysicsQueries : public PhysicsWorld
{
protected:
    void SetUp() override
    {
        PhysicsWorld::SetUp();
        // Along +x from the origin: a trigger at 50, a dynamic box face at 90, a static wall face at 190.
        trigger = MakeActor(10);
        crate = MakeActor(5);
        wall = MakeActor(5);
        AddSphere(PhysXActorType::Trigger, {50, 0, 0}, 20.0f, trigger);
        Kiv::RigidActorDesc desc;
        desc.actorType = PhysXActorType::Dynamic;
        desc.geometryType = PhysXGeometryType::Box;
        desc.boxHalfExtents = {10, 10, 10};
        // AddBox has no gravity setting, so the crate is described by hand; without gravity it
        // would stay at x = 100 even if the scene were stepped.
        desc.useGravity = false;
        desc.pose = Mat::CreateTranslation({100, 0, 0});
        desc.owner = crate;
        crateBody = Physics().CreateRigidActor(desc);
        AddBox(PhysXActorType::Static, {200, 0, 0}, {10, 50, 50}, wall);
    }

    Actor* trigger = nullptr;
    Actor* crate = nullptr;
    Actor* wall = nullptr;
    Kiv::RigidActor* crateBody = nullptr;
};

TEST_F(PhysicsQueries, RayReportsNearestBlockingShapeBehindTriggers)
{
    // flags picks the bodies a query sees: 1 static, 2 dynamic, 3 both. The trigger spans x = 30
    // to 70, in front of both solids, yet no case expects it.
    struct Case
    {
        const char* what;
        int flags;
        const void* ignore;
        Actor* expected;
        float distance;
    } cases[] = {
        {"both kinds", 3, nullptr, crate, 90.0f},
        {"static only", 1, nullptr, wall, 190.0f},
        {"dynamic only", 2, nullptr, crate, 90.0f},
        {"crate ignored", 3, crate, wall, 190.0f},
    };
    for (const Case& c : cases)
    {
        // The direction has length 5, yet distances are expected in world units, 90 and not 18, so
        // the query has to normalise it. The final 0 marks ignore as a plain actor pointer.
        RaycastQuery ray{{0, 0, 0}, {5, 0, 0}, 1000.0f, c.ignore, 0};
        QueryHit hit;
        ASSERT_TRUE(ray.Raycast(hit, c.flags)) << c.what;
        EXPECT_TRUE(hit.hit);
        EXPECT_EQ(hit.actor, c.expected) << c.what;
        EXPECT_NEAR(hit.distance, c.distance, 0.05f) << c.what;
        EXPECT_NEAR(hit.normal.x, -1.0f, 1e-4f) << c.what;
        EXPECT_NEAR(hit.position.x, c.distance, 0.05f) << c.what;
    }
}

TEST_F(PhysicsQueries, RayStartingInsideATriggerAndMisses)
{
    // This starts at the trigger's centre; the result is the crate 40 ahead, not a hit at zero.
    RaycastQuery inside{{50, 0, 0}, {1, 0, 0}, 1000.0f, nullptr, 0};
    QueryHit hit;
    ASSERT_TRUE(inside.Raycast(hit, 3));
    EXPECT_EQ(hit.actor, crate);

    QueryHit untouched;
    untouched.distance = 42.0f;
    // Three ways to miss: facing away, a range of 50 that ends before the crate's face at 90, and
    // a zero direction, which has no heading. Each must leave the marker 42 in place.
    const RaycastQuery misses[] = {
        {{0, 0, 0}, {-1, 0, 0}, 1000.0f, nullptr, 0},
        {{0, 0, 0}, {1, 0, 0}, 50.0f, nullptr, 0},
        {{0, 0, 0}, {0, 0, 0}, 1000.0f, nullptr, 0},
    };
    for (const RaycastQuery& q : misses)
    {
        EXPECT_FALSE(q.Raycast(untouched, 3));
        EXPECT_EQ(untouched.distance, 42.0f);
    }
    crateBody->SetCollisionEnabled(false);
    ASSERT_TRUE(inside.Raycast(hit, 3));
    EXPECT_EQ(hit.actor, wall) << "a disabled body is invisible";

    // Comes last because the casts above need the scene. Without one a cast returns false and
    // leaves the hit alone.
    Physics().DestroyScene("Test");
    EXPECT_FALSE(inside.Raycast(untouched, 3));
    EXPECT_EQ(untouched.distance, 42.0f);
}

TEST_F(PhysicsQueries, ArchetypeMaskPassesOtherArchetypesButOwnerlessBlocks)
{
    // The mask has one bit per archetype number. Crate and wall are archetype 5, bit value 32, and
    // 2 & 32 is 0, so the ray passes through both.
    QueryActorFilter playerOnly{nullptr, static_cast<std::uint16_t>(1u << 1)};
    // The final 1 says that ignore points to a QueryActorFilter and not to an actor. It is a raw
    // pointer, so the filter must outlive the casts.
    RaycastQuery ray{{0, 0, 0}, {1, 0, 0}, 1000.0f, &playerOnly, 1};
    QueryHit hit;
    EXPECT_FALSE(ray.Raycast(hit, 3)) << "crate and wall are static-mesh actors";
    // Without an owner there is no archetype to compare, so the box blocks and the hit carries a
    // null actor. Its near face is at 300 - 10 = 290.
    AddBox(PhysXActorType::Static, {300, 0, 0}, {10, 10, 10});
    ASSERT_TRUE(ray.Raycast(hit, 3));
    EXPECT_EQ(hit.actor, nullptr);
    EXPECT_NEAR(hit.distance, 290.0f, 0.05f);

    // Pointer and mask work together: the crate matches bit 5 but is skipped by pointer, which
    // leaves the wall as the nearest match.
    QueryActorFilter meshesButNotCrate{crate, static_cast<std::uint16_t>(1u << 5)};
    ray.ignore = &meshesButNotCrate;
    ASSERT_TRUE(ray.Raycast(hit, 3));
    EXPECT_EQ(hit.actor, wall);
}

TEST_F(PhysicsQueries, ClosestSweepOfEveryShapeKind)
{
    // A cube of half size 5, doubled by convexScale to match the box. It is held here because the
    // query takes only a raw pointer.
    const auto hull = Physics().CookConvexMesh(std::vector<Vec3>{
        {-5, -5, -5}, {5, -5, -5}, {-5, 5, -5}, {5, 5, -5}, {-5, -5, 5}, {5, -5, 5}, {-5, 5, 5}, {5, 5, 5}});
    // Kinds are 0 sphere, 1 capsule, 2 box and 3 convex hull. The crate's face at 90 less a reach
    // of 10 gives 80; the capsule reaches 30 and gives 60.
    struct Case
    {
        std::uint8_t kind;
        float expected;
    } cases[] = {{0, 80.0f}, {1, 80.0f - 20.0f}, {2, 80.0f}, {3, 80.0f}};
    for (const Case& c : cases)
    {
        SweepQuery sweep;
        sweep.origin = {0, 0, 0};
        sweep.direction = {2, 0, 0};
        sweep.distance = 500.0f;
        sweep.shapeKind = c.kind;
        sweep.radius = 10.0f;
        sweep.height = 40.0f;  // a capsule lies along x: it reaches 20 + 10 ahead
        sweep.boxHalfExtents = {10, 10, 10};
        sweep.convexScale = 2.0f;
        sweep.convexMesh = hull.get();
        QueryHit hit;
        ASSERT_TRUE(sweep.Sweep(hit, 3)) << int(c.kind);
        EXPECT_EQ(hit.actor, crate) << int(c.kind);
        EXPECT_NEAR(hit.distance, c.expected, 0.5f) << int(c.kind);
        EXPECT_NEAR(hit.normal.x, -1.0f, 0.05f) << int(c.kind);
    }
    // Kind 4 is outside 0 to 3. Both calls fail and leave the hit alone, but SweepMultiple still
    // resets count, here from 5 to 0.
    SweepQuery bad;
    bad.shapeKind = 4;
    bad.direction = {1, 0, 0};
    bad.distance = 10.0f;
    QueryHit untouched;
    untouched.distance = 7.0f;
    EXPECT_FALSE(bad.Sweep(untouched, 3));
    std::size_t count = 5;
    EXPECT_FALSE(bad.SweepMultiple(&untouched, 1, count, 3));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(untouched.distance, 7.0f);
}

TEST_F(PhysicsQueries, SweepMultipleReportsEveryTouchedShapeSortedWithStartOverlapAtZero)
{
    Actor* near = MakeActor(5);
    AddBox(PhysXActorType::Static, {0, 0, 0}, {5, 5, 5}, near);  // overlapped at the start
    Actor* far = MakeActor(5);
    AddBox(PhysXActorType::Static, {300, 0, 0}, {10, 10, 10}, far);
    SweepQuery sweep;
    sweep.origin = {0, 0, 0};
    sweep.direction = {1, 0, 0};
    sweep.distance = 400.0f;
    sweep.shapeKind = 0;
    sweep.radius = 10.0f;
    QueryHit hits[8];
    std::size_t count = 0;
    ASSERT_TRUE(sweep.SweepMultiple(hits, 8, count, 3));
    ASSERT_EQ(count, 4u) << "trigger skipped, four solids";
    // Each distance is the near face less the radius of 10: 90 - 10, 190 - 10 and 290 - 10. The
    // box around the origin is touched before any travel, so it sorts first.
    const Actor* order[] = {near, crate, wall, far};
    const float distances[] = {0.0f, 80.0f, 180.0f, 280.0f};
    for (std::size_t i = 0; i < count; ++i)
    {
        EXPECT_EQ(hits[i].actor, order[i]) << i;
        EXPECT_NEAR(hits[i].distance, distances[i], 0.5f) << i;
    }
    // With room for two, the call still succeeds and count is what was written, not the four
    // shapes touched.
    ASSERT_TRUE(sweep.SweepMultiple(hits, 2, count, 3));
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(hits[1].actor, crate) << "the nearest ones fill a small buffer";

    sweep.ignore = near;
    QueryHit closest;
    ASSERT_TRUE(sweep.Sweep(closest, 3));
    EXPECT_EQ(closest.actor, crate);
    EXPECT_FALSE(sweep.SweepMultiple(nullptr, 4, count, 3));
    EXPECT_FALSE(sweep.SweepMultiple(hits, 0, count, 3));

    // A zero-length sweep still reports what it overlaps.
    sweep.ignore = nullptr;
    sweep.distance = 0.0f;
    ASSERT_TRUE(sweep.SweepMultiple(hits, 8, count, 3));
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(hits[0].actor, near);
}

TEST_F(PhysicsQueries, ShapesOverlappedAtTheStartAreHitsAtDistanceZero)
{
    // A sphere resting in a triangle-mesh floor, a hull inside the crate, a sphere inside a character
    // capsule.
    Actor* floor = MakeActor(5);
    // The sphere of radius 40 at y = 0 reaches 10 below this floor at y = -30.
    AddMeshFloor(-30.0f, 1000.0f, floor);
    Actor* walker = MakeActor(1);
    // The capsule's centre is at y = -30 + 20 + 70 = 60, the origin of the two capsule cases. The
    // sphere there reaches down to y = 20, clear of the floor.
    ASSERT_NE(AddCapsule({0, -30, -300}, walker), nullptr);
    const auto hull = Physics().CookConvexMesh(std::vector<Vec3>{
        {-5, -5, -5}, {5, -5, -5}, {-5, 5, -5}, {5, 5, -5}, {-5, -5, 5}, {5, -5, 5}, {-5, 5, 5}, {5, 5, 5}});
    struct Case
    {
        const char* what;
        std::uint8_t kind;
        Vec3 origin;
        float distance;
        int flags;
        Actor* expected;
    } cases[] = {
        {"sphere in the floor", 0, {0, 0, 0}, 400.0f, 3, floor},
        {"hull in the crate, swept 1", 3, {100, 0, 0}, 1.0f, 3, crate},
        {"sphere in a capsule", 0, {0, 60, -300}, 1.0f, 2, walker},
        {"capsule hidden from a static-only sweep", 0, {0, 60, -300}, 1.0f, 1, nullptr},
    };
    for (const Case& c : cases)
    {
        SweepQuery sweep;
        sweep.origin = c.origin;
        sweep.direction = {1, 0, 0};
        sweep.distance = c.distance;
        sweep.shapeKind = c.kind;
        sweep.radius = 40.0f;
        sweep.convexMesh = hull.get();
        QueryHit closest;
        QueryHit all[8];
        std::size_t count = 0;
        const bool hit = sweep.Sweep(closest, c.flags);
        sweep.SweepMultiple(all, 8, count, c.flags);
        if (c.expected == nullptr)
        {
            EXPECT_TRUE(!hit || closest.actor != walker) << c.what;
            continue;
        }
        ASSERT_TRUE(hit) << c.what;
        EXPECT_EQ(closest.actor, c.expected) << c.what;
        EXPECT_EQ(closest.distance, 0.0f) << c.what;
        ASSERT_GE(count, 1u) << c.what;
        EXPECT_EQ(all[0].actor, c.expected) << c.what;
        EXPECT_EQ(all[0].distance, 0.0f) << c.what;
    }

    // The floor overlapped at the start does not hide what lies ahead: the sweep goes on past it.
    SweepQuery along;
    // Origin and shape kind keep their defaults, and the distances rely on these being the world
    // origin and a sphere: 90 - 40 = 50 and 190 - 40 = 150.
    along.direction = {1, 0, 0};
    along.distance = 400.0f;
    along.radius = 40.0f;
    QueryHit hits[8];
    std::size_t count = 0;
    ASSERT_TRUE(along.SweepMultiple(hits, 8, count, 3));
    ASSERT_EQ(count, 3u);
    const Actor* order[] = {floor, crate, wall};
    const float distances[] = {0.0f, 50.0f, 150.0f};
    for (std::size_t i = 0; i < count; ++i)
    {
        EXPECT_EQ(hits[i].actor, order[i]) << i;
        EXPECT_NEAR(hits[i].distance, distances[i], 0.5f) << i;
    }
}

TEST_F(PhysicsQueries, ConvexSweepTurnsTheHullByItsRotation)
{
    // A hull 60 long on x and 10 thick, swept along +x past the ignored crate at the wall's face at 190.
    const auto bar = Physics().CookConvexMesh(std::vector<Vec3>{{-30, -5, -5},
                                                                {30, -5, -5},
                                                                {-30, 5, -5},
                                                                {30, 5, -5},
                                                                {-30, -5, 5},
                                                                {30, -5, 5},
                                                                {-30, 5, 5},
                                                                {30, 5, 5}});
    const float quarter = 1.5707963f;
    // The expected distance is 190 less the turned hull's half extent on x: 30 lengthwise, 5
    // crosswise, and (30 + 5) / sqrt(2), about 24.7, at 45 degrees.
    struct Case
    {
        const char* what;
        float yaw;
        float expected;
    } cases[] = {
        {"lengthwise", 0.0f, 160.0f},
        {"crosswise", quarter, 185.0f},
        {"diagonal", quarter / 2.0f, 190.0f - 35.0f / std::sqrt(2.0f)},
    };
    for (const Case& c : cases)
    {
        SweepQuery sweep;
        sweep.direction = {1, 0, 0};
        sweep.distance = 500.0f;
        sweep.shapeKind = 3;
        sweep.convexMesh = bar.get();
        sweep.rotation = CommonUtilities::Quaternion<float>::FromAxisAngle({0, 1, 0}, c.yaw);
        sweep.ignore = crate;
        QueryHit hit;
        ASSERT_TRUE(sweep.Sweep(hit, 3)) << c.what;
        EXPECT_EQ(hit.actor, wall) << c.what;
        EXPECT_NEAR(hit.distance, c.expected, 0.5f) << c.what;
    }
}

TEST_F(PhysicsQueries, QueriesSeeControllersAsDynamicAndIgnoreTheirOwner)
{
    Actor* walker = MakeActor(1);
    Kiv::CapsuleController* capsule = AddCapsule({0, -110, 300}, walker);
    ASSERT_NE(capsule, nullptr);
    // The capsule's centre is at y = -110 + 20 + 70 = -20, so a ray at y = 0 meets its straight
    // side at z = 320, which is 500 - 320 = 180 away.
    RaycastQuery ray{{0, 0, 500}, {0, 0, -1}, 1000.0f, nullptr, 0};
    QueryHit hit;
    ASSERT_TRUE(ray.Raycast(hit, 2));
    EXPECT_EQ(hit.actor, walker);
    EXPECT_NEAR(hit.distance, 180.0f, 0.1f);
    EXPECT_FALSE(ray.Raycast(hit, 1));
    ray.ignore = walker;
    EXPECT_FALSE(ray.Raycast(hit, 3)) << "its own capsule is skipped";
}
}  // namespace
