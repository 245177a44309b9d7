#include "PhysicsTestSupport.h"

#include <cmath>
#include <map>

#include "engine/core/ServiceRegistry.h"
#include "engine/world/physics/ActorLink.h"
#include "engine/world/physics/CapsuleController.h"
#include "engine/world/physics/PhysXMaterialLibrary.h"
#include "engine/world/physics/RigidActor.h"
#include "engine/world/physics/TriangleMesh.h"

namespace PhysicsTest
{
struct TestActor
{
    std::uint16_t archetype = 0;
    Mat transform;
    Vec3 scale{1.0f, 1.0f, 1.0f};
    std::vector<Received> events;
};

namespace
{

std::vector<std::unique_ptr<TestActor>>& Actors()
{
    static std::vector<std::unique_ptr<TestActor>> actors;
    return actors;
}

TestActor* From(const Actor* actor)
{
    return reinterpret_cast<TestActor*>(const_cast<Actor*>(actor));
}
}  // namespace

Actor* MakeActor(std::uint16_t archetype)
{
    Actors().push_back(std::make_unique<TestActor>());
    Actors().back()->archetype = archetype;
    return reinterpret_cast<Actor*>(Actors().back().get());
}

void ClearActors()
{
    Actors().clear();
    Log().clear();
}
std::vector<Received>& Events(Actor* actor)
{
    return From(actor)->events;
}
std::vector<std::pair<Actor*, Received>>& Log()
{
    static std::vector<std::pair<Actor*, Received>> log;
    return log;
}
Mat& Transform(Actor* actor)
{
    return From(actor)->transform;
}
void SetScale(Actor* actor, const Vec3& scale)
{
    From(actor)->scale = scale;
}

void PhysicsWorld::SetUp()
{
    Kiv::ServiceRegistry::Clear();
    Kiv::ServiceRegistry::Register(std::make_unique<Kiv::PhysXMaterialLibrary>());
    Kiv::ServiceRegistry::Register(std::make_unique<Kiv::PhysicsInterface>(100.0f, 981.0f));
    physics = Kiv::ServiceRegistry::Get<Kiv::PhysicsInterface>();
    physics->Initialize();
    physics->CreateScene("Test");
    physics->SetActiveScene("Test");
}

void PhysicsWorld::TearDown()
{
    Kiv::ServiceRegistry::Clear();
    ClearActors();
}

void PhysicsWorld::Step(int count)
{
    for (int i = 0; i < count; ++i)
    {
        physics->Step(1.0f / 60.0f);
    }
}

Kiv::RigidActor* PhysicsWorld::AddBox(Kiv::PhysXActorType type, const Vec3& position, const Vec3& halfExtents,
                                      Actor* owner)
{
    Kiv::RigidActorDesc desc;
    desc.actorType = type;
    desc.geometryType = Kiv::PhysXGeometryType::Box;
    desc.pose = Mat::CreateTranslation(position);
    desc.boxHalfExtents = halfExtents;
    desc.owner = owner;
    return physics->CreateRigidActor(desc);
}

Kiv::RigidActor* PhysicsWorld::AddSphere(Kiv::PhysXActorType type, const Vec3& position, float radius,
                                         Actor* owner)
{
    Kiv::RigidActorDesc desc;
    desc.actorType = type;
    desc.geometryType = Kiv::PhysXGeometryType::Sphere;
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
            const std::uint32_t a = i * (n + 1) + j, b = a + 1, c = a + (n + 1), d = c + 1;
            indices.insert(indices.end(), {a, b, c, b, d, c});
        }
    }
    Kiv::RigidActorDesc desc;
    desc.actorType = Kiv::PhysXActorType::Static;
    desc.geometryType = Kiv::PhysXGeometryType::TriangleMesh;
    desc.pose = Mat::CreateTranslation({0.0f, y, 0.0f});
    desc.triangleMesh = physics->CookTriangleMesh(vertices, indices);
    desc.owner = owner;
    return physics->CreateRigidActor(desc);
}

Kiv::RigidActor* PhysicsWorld::AddStaticBox(const Mat& pose, const Vec3& halfExtents, Actor* owner)
{
    Kiv::RigidActorDesc desc;
    desc.actorType = Kiv::PhysXActorType::Static;
    desc.geometryType = Kiv::PhysXGeometryType::Box;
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
    desc.position = {foot.x, foot.y + radius + 70.0f, foot.z};
    desc.stepOffset = 20.0f;
    desc.slopeLimit = std::cos(65.0f * 0.017453292f);
    desc.owner = owner;
    Kiv::CapsuleController* controller = physics->CreateController(desc);
    if (controller != nullptr)
    {
        controller->SetNonWalkableMode(Kiv::NonWalkableMode::PreventClimbingAndForceSliding);
    }
    return controller;
}
}  // namespace PhysicsTest

// Until the world library's actors link in, the physics service reaches these test actors.
namespace Kiv::ActorLink
{
void TriggerEnter(Actor* actor, Actor* other)
{
    PhysicsTest::Events(actor).push_back({PhysicsTest::Received::Enter, other, true});
    PhysicsTest::Log().push_back({actor, PhysicsTest::Events(actor).back()});
}
void TriggerExit(Actor* actor, Actor* other)
{
    PhysicsTest::Events(actor).push_back({PhysicsTest::Received::Exit, other, true});
    PhysicsTest::Log().push_back({actor, PhysicsTest::Events(actor).back()});
}
void WritePose(Actor* actor, const PhysicsPose& pose)
{
    auto* test = reinterpret_cast<PhysicsTest::TestActor*>(actor);
    PhysicsTest::Mat m = PoseToMatrix(pose);
    for (int c = 0; c < 3; ++c)
    {
        m(0, c) *= test->scale.x;
        m(1, c) *= test->scale.y;
        m(2, c) *= test->scale.z;
    }
    test->transform = m;
}
bool ArchetypeInMask(const Actor* actor, std::uint16_t mask)
{
    const auto* test = reinterpret_cast<const PhysicsTest::TestActor*>(actor);
    return test->archetype < 16 && (mask & (1u << test->archetype)) != 0;
}
}  // namespace Kiv::ActorLink
