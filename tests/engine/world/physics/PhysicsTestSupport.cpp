/*
 * Builds the physics world that the tests run in and records the collision calls their actors
 * receive. SetUp registers the services and activates a scene, the Add helpers fill a descriptor
 * and hand it to the physics service, and Step advances time. Actors live in a static list and
 * carry a recorder component, which writes to its own list and to one shared log. Both statics
 * outlast a single test, so TearDown empties them.
 */
#include "PhysicsTestSupport.h"

#include <cmath>
#include <map>

#include "engine/assets/AssetRoots.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/world/Actor.h"
#include "engine/world/CollisionInfo.h"
#include "engine/world/Component.h"
#include "engine/world/physics/CapsuleController.h"
#include "engine/world/physics/PhysXMaterialLibrary.h"
#include "engine/world/physics/RigidActor.h"
#include "engine/world/physics/TriangleMesh.h"

namespace PhysicsTest
{
// Records the collision calls its actor receives.
class CollisionRecorder : public Component
{
public:
    explicit CollisionRecorder(Actor* owner) : Component(owner) {}
    void OnCollisionEnter(const CollisionInfo& info) override { Note(Received::Enter, info); }
    void OnCollisionExit(const CollisionInfo& info) override { Note(Received::Exit, info); }
    void OnCollisionStay(const CollisionInfo& info) override { Note(Received::Stay, info); }

    std::vector<Received> events;

private:
    // Each call is kept twice, so a test can check one actor's calls or the order across actors.
    // The info is stored by value and stays readable after the callback returns.
    void Note(Received::Kind kind, const CollisionInfo& info)
    {
        events.push_back({kind, info.other, info.trigger != 0, info});
        Log().push_back({owner, events.back()});
    }
};

namespace
{
std::vector<std::unique_ptr<Actor>>& Actors()
{
    static std::vector<std::unique_ptr<Actor>> actors;
    return actors;
}
}  // namespace

Actor* MakeActor(std::uint16_t archetype)
{
    // Each actor is its own heap allocation, so the returned pointer stays valid as the list
    // grows, until ClearActors.
    Actors().push_back(std::make_unique<Actor>());
    Actor* actor = Actors().back().get();
    actor->archetype = static_cast<ActorArchetype>(archetype);
    actor->scale = {1.0f, 1.0f, 1.0f};
    actor->AddComponent<CollisionRecorder>();
    return actor;
}

void ClearActors()
{
    Actors().clear();
    // Log entries hold raw actor pointers, so the log goes together with the actors.
    Log().clear();
}

// Needs an actor from MakeActor, which attaches the recorder. The reference is to the live list,
// so later calls show up in it.
std::vector<Received>& Events(Actor* actor)
{
    return actor->GetComponent<CollisionRecorder>()->events;
}

std::vector<std::pair<Actor*, Received>>& Log()
{
    static std::vector<std::pair<Actor*, Received>> log;
    return log;
}

Mat& Transform(Actor* actor)
{
    return actor->transform;
}
void SetScale(Actor* actor, const Vec3& scale)
{
    actor->scale = scale;
}

void PhysicsWorld::SetUp()
{
    // No materials file unless a test asks for one.
    previousAssetRoot = EngineAssetRoot;
    // The folder is only named here, not created. The old root is saved first so that TearDown can
    // restore it.
    EngineAssetRoot = std::filesystem::temp_directory_path() / "kiv_physics_without_assets";
    Kiv::ServiceRegistry::Clear();
    Kiv::ServiceRegistry::Register(std::make_unique<Kiv::PhysXMaterialLibrary>());
    Kiv::ServiceRegistry::Register(std::make_unique<Kiv::PhysicsInterface>(100.0f, 981.0f));
    physics = Kiv::ServiceRegistry::Get<Kiv::PhysicsInterface>();
    physics->Initialize();
    // A scene has to exist and be active before a helper can add bodies to it.
    physics->CreateScene("Test");
    physics->SetActiveScene("Test");
}

void PhysicsWorld::TearDown()
{
    // Bodies hold raw pointers to their owning actors, so the physics service is dropped while
    // those actors still exist.
    Kiv::ServiceRegistry::Clear();
    ClearActors();
    EngineAssetRoot = previousAssetRoot;
}

// Runs fixed steps of 1/60 second, so Step(180) simulates three seconds.
void PhysicsWorld::Step(int count)
{
    for (int i = 0; i < count; ++i)
    {
        physics->Step(1.0f / 60.0f);
    }
}

Kiv::RigidActor* PhysicsWorld::AddBox(PhysXActorType type, const Vec3& position, const Vec3& halfExtents,
                                      Actor* owner)
{
    Kiv::RigidActorDesc desc;
    desc.actorType = type;
    desc.geometryType = PhysXGeometryType::Box;
    desc.pose = Mat::CreateTranslation(position);
    desc.boxHalfExtents = halfExtents;
    desc.owner = owner;
    return physics->CreateRigidActor(desc);
}

Kiv::RigidActor* PhysicsWorld::AddSphere(PhysXActorType type, const Vec3& position, float radius,
                                         Actor* owner)
{
    Kiv::RigidActorDesc desc;
    desc.actorType = type;
    desc.geometryType = PhysXGeometryType::Sphere;
    desc.pose = Mat::CreateTranslation(position);
    desc.radius = radius;
    desc.owner = owner;
    return physics->CreateRigidActor(desc);
}

Kiv::RigidActor* PhysicsWorld::AddMeshFloor(float y, float halfSize, Actor* owner)
{
    constexpr int n = 8;
    std::vector<Vec3> vertices;
    std::vector<std::uint32_t> indices;
    // Eight quads a side need nine vertices a side, 81 in all. With halfSize 1000 they lie 250
    // apart, from -1000 to 1000.
    for (int i = 0; i <= n; ++i)
    {
        for (int j = 0; j <= n; ++j)
        {
            vertices.push_back({-halfSize + 2.0f * halfSize * static_cast<float>(i) / n, 0.0f,
                                -halfSize + 2.0f * halfSize * static_cast<float>(j) / n});
        }
    }
    for (std::uint32_t i = 0; i < n; ++i)
    {
        for (std::uint32_t j = 0; j < n; ++j)
        {
            // The first quad has a = 0, b = 1, c = 9, d = 10 and gives triangles 0, 1, 9 and 1,
            // 10, 9. Both wind so that (b - a) x (c - a) points up; swapping two indices would
            // turn a triangle face down.
            const std::uint32_t a = i * (n + 1) + j, b = a + 1, c = a + (n + 1), d = c + 1;
            indices.insert(indices.end(), {a, b, c, b, d, c});
        }
    }
    Kiv::RigidActorDesc desc;
    desc.actorType = PhysXActorType::Static;
    desc.geometryType = PhysXGeometryType::TriangleMesh;
    desc.pose = Mat::CreateTranslation({0.0f, y, 0.0f});
    desc.triangleMesh = physics->CookTriangleMesh(vertices, indices);
    desc.owner = owner;
    return physics->CreateRigidActor(desc);
}

Kiv::RigidActor* PhysicsWorld::AddStaticBox(const Mat& pose, const Vec3& halfExtents, Actor* owner)
{
    Kiv::RigidActorDesc desc;
    desc.actorType = PhysXActorType::Static;
    desc.geometryType = PhysXGeometryType::Box;
    desc.pose = pose;
    desc.boxHalfExtents = halfExtents;
    desc.owner = owner;
    return physics->CreateRigidActor(desc);
}

Kiv::CapsuleController* PhysicsWorld::AddCapsule(const Vec3& foot, Actor* owner, float radius)
{
    Kiv::ControllerDesc desc;
    desc.radius = radius;
    desc.height = 140.0f;
    // The position is the capsule's centre. The height of 140 excludes the caps, so with radius 20
    // a foot at 0 puts the centre at 20 + 70 = 90 and the top at 180.
    desc.position = {foot.x, foot.y + radius + 70.0f, foot.z};
    desc.stepOffset = 20.0f;
    // The limit is passed as the cosine of the angle, about 0.42 for 65 degrees, so a smaller
    // value allows steeper slopes.
    desc.slopeLimit = std::cos(65.0f * 0.017453292f);
    desc.owner = owner;
    Kiv::CapsuleController* controller = physics->CreateController(desc);
    // Creation may give null, which is passed on for the caller to check.
    if (controller != nullptr)
    {
        controller->SetNonWalkableMode(Kiv::NonWalkableMode::PreventClimbingAndForceSliding);
    }
    return controller;
}
}  // namespace PhysicsTest
