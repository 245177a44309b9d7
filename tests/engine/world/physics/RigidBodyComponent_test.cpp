/*
 * Checks how a component turns a record into a physics body and keeps that body and its actor in
 * step. A helper attaches a component from a fixed record, and the tests then look at the body,
 * cast rays at it, move capsules against it or step the scene. Mesh bodies also go through the
 * mesh library and a cooked-mesh cache that is shared by the whole component class. That cache
 * outlives a test, so the fixture clears it on both sides.
 */
#include "engine/world/components/RigidBodyComponent.h"

#include <gtest/gtest.h>

#include "PhysicsTestSupport.h"
#include "engine/assets/AssetRoots.h"
#include "engine/assets/MeshLibrary.h"
#include "engine/assets/ModelImporter.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/world/Actor.h"
#include "engine/world/level/LevelLoader.h"
#include "engine/world/physics/CapsuleController.h"
#include "engine/world/physics/GeometryLibrary.h"
#include "engine/world/physics/RaycastQuery.h"
#include "engine/world/physics/RigidActor.h"

using namespace PhysicsTest;

namespace
{
class RigidBodies : public PhysicsWorld
{
protected:
    void SetUp() override
    {
        PhysicsWorld::SetUp();
        RigidBodyComponent::GetMeshCache().Clear();
    }
    void TearDown() override
    {
        // Cooked meshes are released while the physics service that cooked them is still
        // registered, so the base TearDown has to come last. The importer is shut down even after
        // tests that did not start it.
        RigidBodyComponent::GetMeshCache().Clear();
        ModelImporter::Shutdown();
        PhysicsWorld::TearDown();
    }

    // The mesh library over the sample models (the crate spans -50 to 50 in x and z, 0 to 100 in y).
    static void AddMeshLibrary()
    {
        // Replaces the empty root set by the base fixture, before the importer and library start.
        // The base TearDown restores the root from before the test.
        EngineAssetRoot = KIV_ASSET_DIR;
        ModelImporter::Initialize();
        Kiv::ServiceRegistry::Register(std::make_unique<Kiv::MeshLibrary>());
    }

    // One record serves every geometry, which reads the sizes that suit it: a sphere takes radius
    // 30, and a box uses boxSize as half extents. Each call adds a further component, even on an
    // actor that already has one.
    RigidBodyComponent* Body(Actor* actor, PhysXActorType type, PhysXGeometryType geometry)
    {
        PhysXComponentRecord record;
        record.actorType = type;
        record.geometryType = geometry;
        record.radius = 30.0f;
        record.halfHeight = 40.0f;
        record.boxSize = {10.0f, 20.0f, 30.0f};
        record.mesh = "/Meshes/SM_Crate.fbx";  // as the level reader maps it
        auto* component = actor->AddComponent<RigidBodyComponent>();
        component->Init(static_cast<const ComponentRecord&>(record));
        return component;
    }

    // The distance is written on a miss too, and then means nothing, so check the result first.
    // Flags of 3 cover static and dynamic bodies; triggers are not seen.
    static bool Hits(const Vec3& from, const Vec3& dir, float& distance)
    {
        RaycastQuery ray{from, dir, 1000.0f, nullptr, 0};
        QueryHit hit;
        const bool found = ray.Raycast(hit, 3);
        distance = hit.distance;
        return found;
    }
};

TEST_F(RigidBodies, TriggerSphereReportsThroughTheActorAndIsInvisibleToRays)
{
    AddMeshFloor(0.0f, 1000.0f);
    Actor* coin = MakeActor();
    coin->transform.SetPosition({0, 50, 0});
    RigidBodyComponent* body = Body(coin, PhysXActorType::Trigger, PhysXGeometryType::Sphere);
    ASSERT_NE(body->GetBody(), nullptr);
    EXPECT_TRUE(body->GetBody()->IsTrigger());
    EXPECT_EQ(body->GetActorType(), PhysXActorType::Trigger);
    EXPECT_EQ(body->GetBody()->GetName(), "PhysXPrimitive");
    float distance = 0.0f;
    // The coin's sphere spans y = 20 to 80, so a solid one would stop this ray after 120.
    ASSERT_TRUE(Hits({0, 200, 0}, {0, -1, 0}, distance));
    EXPECT_NEAR(distance, 200.0f, 0.01f) << "the ray reaches the floor";

    Actor* player = MakeActor(1);
    coin->SetActive(false);  // collectibles report while inactive too
    Kiv::CapsuleController* capsule = AddCapsule({-150, 0, 0}, player);
    // The capsule goes from x = -150 to 150 in moves of 5 with a step after each, so the scene
    // sees it enter and leave instead of jumping over the coin. With radii 30 and 20 they overlap
    // roughly from x = -50 to 50.
    for (int i = 0; i < 60; ++i)
    {
        capsule->Move({5.0f, -1.0f, 0.0f}, 0.001f, 1.0f / 60.0f, 7, nullptr);
        Step();
    }
    // One Enter and one Exit: the many steps spent inside the trigger add no Stay.
    ASSERT_EQ(Events(coin).size(), 2u);
    EXPECT_EQ(Events(coin)[0].kind, Received::Enter);
    EXPECT_EQ(Events(coin)[0].other, player);
    EXPECT_EQ(Events(coin)[0].info.trigger, 1);
    EXPECT_EQ(Events(coin)[0].info.fromController, 0);
    EXPECT_EQ(Events(coin)[1].kind, Received::Exit);
    ASSERT_EQ(Events(player).size(), 2u);
    EXPECT_EQ(Events(player)[0].other, coin);
}

TEST_F(RigidBodies, PrimitiveShapesAreTurnedAQuarterAboutY)
{
    Actor* crate = MakeActor();
    RigidBodyComponent* body = Body(crate, PhysXActorType::Static, PhysXGeometryType::Box);
    ASSERT_NE(body->GetBody(), nullptr);
    // The half extents 10, 20, 30 become 30, 20, 10 once x and z trade places, so rays from 100
    // away travel 70, 80 and 90.
    struct Case
    {
        Vec3 from, dir;
        float expected;
    } cases[] = {
        {{100, 0, 0}, {-1, 0, 0}, 70.0f}, {{0, 100, 0}, {0, -1, 0}, 80.0f}, {{0, 0, 100}, {0, 0, -1}, 90.0f}};
    for (const Case& c : cases)
    {
        float distance = 0.0f;
        ASSERT_TRUE(Hits(c.from, c.dir, distance));
        EXPECT_NEAR(distance, c.expected, 0.05f);
    }
    Mat cached;
    body->GetTransform(cached);
    EXPECT_NEAR(cached(0, 2), 1.0f, 1e-5f) << "the cached pose carries the quarter turn";
}

TEST_F(RigidBodies, PendingPositionMovesBodyAndActorOnceAtTheNextUpdate)
{
    Actor* lift = MakeActor();
    RigidBodyComponent* body = Body(lift, PhysXActorType::Kinematic, PhysXGeometryType::Sphere);
    // SetPosition only stores the target; the actor's next Update applies it to body and actor
    // together.
    body->SetPosition({0, 0, 300});
    EXPECT_FLOAT_EQ(body->GetBody()->GetGlobalPose().position.z, 0.0f) << "not before the update";
    lift->Update(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(body->GetBody()->GetGlobalPose().position.z, 300.0f);
    EXPECT_FLOAT_EQ(lift->transform(3, 2), 300.0f);
    // Moving the actor by hand shows whether the stored target is applied again: a second use
    // would put z back to 300. The body is not moved by this and stays at z = 300, so the ray
    // below travels 500 - 300 - 30 = 170.
    lift->transform.SetPosition({1, 2, 3});
    lift->CulledUpdate(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(lift->transform(3, 2), 3.0f) << "the second update does nothing";
    float distance = 0.0f;
    ASSERT_TRUE(Hits({0, 0, 500}, {0, 0, -1}, distance));
    EXPECT_NEAR(distance, 170.0f, 0.05f);

    // Unlike SetPosition, this changes the cached pose at once, with no update between.
    body->SetGlobalPosition({0, 0, 100});
    Mat cached;
    body->GetTransform(cached);
    EXPECT_FLOAT_EQ(cached(3, 2), 100.0f);
    // The scale of 5 is stripped and the rotation is taken as given: element (0, 0) is 1, so no
    // quarter turn is added here.
    body->SetTransform(Mat::CreateScale({5, 5, 5}) * Mat::CreateTranslation({7, 8, 9}));
    body->GetTransform(cached);
    EXPECT_FLOAT_EQ(cached(0, 0), 1.0f) << "no scale";
    EXPECT_FLOAT_EQ(cached(3, 1), 8.0f);
}

TEST_F(RigidBodies, CollisionOffHidesFromQueriesAndLetsControllersPass)
{
    AddMeshFloor(0.0f, 1000.0f);
    Actor* wall = MakeActor();
    wall->transform.SetPosition({100, 50, 0});
    RigidBodyComponent* body = Body(wall, PhysXActorType::Static, PhysXGeometryType::Box);
    Kiv::CapsuleController* capsule = AddCapsule({0, 0, 0});
    // A small move down first settles the capsule on the floor before the sideways push.
    capsule->Move({0, -1, 0}, 0.001f, 1.0f / 60.0f, 7, nullptr);
    capsule->Move({200, 0, 0}, 0.001f, 1.0f / 60.0f, 7, nullptr);
    // After the quarter turn the wall is 30 deep on x, so its face is at 70 and the capsule of
    // radius 20 stops at 50. The wall's top at y = 70 is above the step offset of 20, so it cannot
    // be stepped over.
    EXPECT_NEAR(capsule->GetPosition().x, 100.0 - 30.0 - 20.0, 0.5) << "blocked by the wall";

    body->SetCollisionEnabled(false);
    float distance = 0.0f;
    ASSERT_TRUE(Hits({-100, 50, 0}, {1, 0, 0}, distance));
    // The capsule's near side is at 50 - 20 = 30, which is 130 from the ray's start at -100.
    EXPECT_NEAR(distance, 130.0f, 0.5f) << "only the capsule is seen";
    capsule->Move({200, 0, 0}, 0.001f, 1.0f / 60.0f, 7, nullptr);
    EXPECT_GT(capsule->GetPosition().x, 200.0);
}

TEST_F(RigidBodies, DynamicBodyMovesItsActor)
{
    AddMeshFloor(0.0f, 1000.0f);
    Actor* ball = MakeActor();
    ball->transform.SetPosition({0, 200, 0});
    RigidBodyComponent* body = Body(ball, PhysXActorType::Dynamic, PhysXGeometryType::Sphere);
    ASSERT_NE(body->GetBody(), nullptr);
    // Three seconds are enough to fall and settle with the centre one radius, 30, above the floor.
    // Step alone moves the actor here; no Update is called.
    Step(180);
    EXPECT_NEAR(ball->transform(3, 1), 30.0f, 1.0f);
    EXPECT_NEAR(ball->transform(0, 2), 1.0f, 0.05f) << "the body keeps the quarter turn of primitives";
}

TEST_F(RigidBodies, MeshBodiesCookTheLibrarysMeshOnceAndRefuseTheOtherKind)
{
    // This failure is not remembered: the same mesh path works below once the library exists.
    Actor* early = MakeActor();
    EXPECT_EQ(Body(early, PhysXActorType::Static, PhysXGeometryType::ConvexMesh)->GetBody(), nullptr)
        << "no mesh library";
    AddMeshLibrary();

    Actor* a = MakeActor();
    Actor* b = MakeActor();
    // The two actors differ in scale yet share one cache entry, so scale belongs to the body and
    // not to the cooked mesh. The crate's top is at 100 * 2 = 200 for this one and 100 for the
    // other, hence 500 - 200 and 500 - 100.
    a->transform = Mat::CreateScale({2, 2, 2});
    b->transform.SetPosition({0, 0, 1000});
    RigidBodyComponent* first = Body(a, PhysXActorType::Static, PhysXGeometryType::ConvexMesh);
    RigidBodyComponent* second = Body(b, PhysXActorType::Static, PhysXGeometryType::ConvexMesh);
    ASSERT_NE(first->GetBody(), nullptr);
    ASSERT_NE(second->GetBody(), nullptr);
    EXPECT_EQ(first->GetBody()->GetName(), "Meshes/SM_Crate.fbx") << "named relative to the asset root";
    EXPECT_EQ(RigidBodyComponent::GetMeshCache().Size(), 1u);
    float distance = 0.0f;
    ASSERT_TRUE(Hits({0, 500, 0}, {0, -1, 0}, distance));
    EXPECT_NEAR(distance, 300.0f, 1.0f) << "the crate's top, scaled by the actor's transform";
    ASSERT_TRUE(Hits({0, 500, 1000}, {0, -1, 0}, distance));
    EXPECT_NEAR(distance, 400.0f, 1.0f);

    // A path is cached as one kind of mesh, so asking for the other kind gives no body until the
    // cache is cleared.
    Actor* c = MakeActor();
    EXPECT_EQ(Body(c, PhysXActorType::Static, PhysXGeometryType::TriangleMesh)->GetBody(), nullptr)
        << "cached as convex";
    RigidBodyComponent::GetMeshCache().Clear();
    EXPECT_NE(Body(c, PhysXActorType::Static, PhysXGeometryType::TriangleMesh)->GetBody(), nullptr);
    EXPECT_NE(second->GetBody(), nullptr);
    // Steps the scene once the cache has let go of the convex mesh, while the two bodies built
    // from it are still in place.
    Step();

    PhysXComponentRecord missing;
    missing.actorType = PhysXActorType::Static;
    missing.geometryType = PhysXGeometryType::ConvexMesh;
    missing.mesh = "/Meshes/SM_Missing.fbx";
    Actor* d = MakeActor();
    auto* none = d->AddComponent<RigidBodyComponent>();
    none->Init(static_cast<const ComponentRecord&>(missing));
    EXPECT_EQ(none->GetBody(), nullptr) << "no such model";
}

TEST_F(RigidBodies, LevelRecordsBuildConvexAndTriangleMeshBodiesThroughTheLibrary)
{
    AddMeshLibrary();
    const auto record = [](const char* actorType, const char* geometry)
    {
        const std::string json =
            std::string(R"({"Name": "Body", "TypeID": -1, "CustomType": "PhysX_C",
            "Transform": [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1],
            "Properties": [{"Name": "ActorType", "Value": ")") +
            actorType + R"("}, {"Name": "PhysicsGeometryType", "Value": ")" + geometry +
            R"("}, {"Name": "Mesh", "Value": "StaticMesh'/Game/Models/SM_Crate.SM_Crate'"},
                       {"Name": "PhysicsMaterial", "Value": "PM_Default"}]})";
        rapidjson::Document document;
        document.Parse(json.c_str());
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and this lambda
        // returns a record.
        EXPECT_FALSE(document.HasParseError());
        return LevelLoader::ReadComponentRecord(document);
    };

    // A static triangle-mesh crate, then (in a fresh cache, as the next level would have) a dynamic convex
    // crate dropped onto it, which comes to rest on its top.
    Actor* floor = MakeActor();
    const std::shared_ptr<ComponentRecord> floorRecord = record("Static", "TriangleMesh");
    ASSERT_NE(floorRecord, nullptr);
    ASSERT_NE(floor->AddComponent<RigidBodyComponent>(*floorRecord)->GetBody(), nullptr);
    RigidBodyComponent::GetMeshCache().Clear();
    Actor* crate = MakeActor();
    // The crate's origin is at its bottom, so it starts 200 above the other crate's top and comes
    // to rest with y = 100.
    crate->transform.SetPosition({10, 300, 0});
    // The temporary record lasts until the end of this statement, which covers the component's
    // construction.
    RigidBodyComponent* falling = crate->AddComponent<RigidBodyComponent>(*record("Dynamic", "ConvexMesh"));
    ASSERT_NE(falling->GetBody(), nullptr);
    EXPECT_EQ(falling->GetActorType(), PhysXActorType::Dynamic);
    Step(150);
    EXPECT_NEAR(crate->transform(3, 1), 100.0f, 2.0f);
    EXPECT_NEAR(crate->transform(3, 0), 10.0f, 10.0f) << "still over the floor crate";
}

TEST_F(RigidBodies, FailuresLeaveNoBody)
{
    Actor* a = MakeActor();
    auto* none = a->AddComponent<RigidBodyComponent>();
    // A null record leaves the component without a body, and the calls below must cope with that.
    none->Init(nullptr);
    EXPECT_EQ(none->GetBody(), nullptr);
    none->SetCollisionEnabled(false);
    none->SetGlobalPosition({1, 2, 3});
    RigidBodyComponent* unknown = Body(a, PhysXActorType::Unknown, PhysXGeometryType::Box);
    EXPECT_EQ(unknown->GetBody(), nullptr);
    // With an unknown type no body is made, and the component reports Static.
    EXPECT_EQ(unknown->GetActorType(), PhysXActorType::Static);
    Physics().DestroyScene("Test");
    EXPECT_EQ(Body(a, PhysXActorType::Static, PhysXGeometryType::Box)->GetBody(), nullptr);
    // From here there is no physics service, so Physics() must not be used again in this test.
    Kiv::ServiceRegistry::Clear();
    RigidBodyComponent* alone = Body(a, PhysXActorType::Static, PhysXGeometryType::Box);
    EXPECT_EQ(alone->GetBody(), nullptr);
    // The stored position still reaches the actor on Update, even with a time step of zero.
    alone->SetPosition({4, 5, 6});
    alone->Update(0.0f);
    EXPECT_FLOAT_EQ(a->transform(3, 2), 6.0f) << "the actor moves without a body";
}
}  // namespace
