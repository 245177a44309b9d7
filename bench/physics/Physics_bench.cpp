#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <vector>

#include "bench/BenchClock.h"
#include "bench/BenchPhysics.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/world/Actor.h"
#include "engine/world/physics/CapsuleController.h"
#include "engine/world/physics/PhysicsInterface.h"
#include "engine/world/physics/RigidActor.h"

namespace
{
using Vec3 = CommonUtilities::Vector3<float>;
constexpr float kDt = 1.0f / 60.0f;
constexpr int kSteps = 600;
constexpr int kGrid = 10;  // 10 x 10 x 10 boxes
constexpr float kHalf = 25.0f;

// A 4000 x 4000 floor of 40 x 40 quads.
void FloorMesh(std::vector<Vec3>& vertices, std::vector<std::uint32_t>& indices)
{
    constexpr int n = 40;
    for (int i = 0; i <= n; ++i)
    {
        for (int j = 0; j <= n; ++j)
        {
            vertices.push_back(
                {-2000.0f + 100.0f * static_cast<float>(i), 0.0f, -2000.0f + 100.0f * static_cast<float>(j)});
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
}

// Bullet keeps its friction and restitution combine rules process-wide. The service installs its own (the
// average of the two materials) and never takes them back, so each benchmark restores what it found and
// the plain-Bullet world installs the service's rule itself: both worlds combine materials alike, whatever
// ran before.
btScalar AverageFriction(const btCollisionObject* a, const btCollisionObject* b)
{
    return (a->getFriction() + b->getFriction()) * 0.5f;
}
btScalar AverageRestitution(const btCollisionObject* a, const btCollisionObject* b)
{
    return (a->getRestitution() + b->getRestitution()) * 0.5f;
}

class CombineRulesKept
{
public:
    CombineRulesKept()
        : friction(gCalculateCombinedFrictionCallback), restitution(gCalculateCombinedRestitutionCallback)
    {
    }
    ~CombineRulesKept()
    {
        gCalculateCombinedFrictionCallback = friction;
        gCalculateCombinedRestitutionCallback = restitution;
    }

private:
    CalculateCombinedCallback friction;
    CalculateCombinedCallback restitution;
};

// The service's default material: dynamic friction 0.8, restitution 0.1.
constexpr float kFriction = 0.8f;
constexpr float kRestitution = 0.1f;

Vec3 BoxPosition(int i)
{
    const int x = i % kGrid, y = (i / kGrid) % kGrid, z = i / (kGrid * kGrid);
    return {static_cast<float>(x - kGrid / 2) * 60.0f, 100.0f + static_cast<float>(y) * 60.0f,
            static_cast<float>(z - kGrid / 2) * 60.0f};
}

// Where the boxes came to rest, as their actors show it: the same world must end alike on both sides. (A
// few boxes squeezed out of the pile fall through the floor's triangles; they are counted apart.)
void ReportOutcome(benchmark::State& state, const std::vector<std::unique_ptr<Actor>>& actors)
{
    double sum = 0.0;
    int onFloor = 0;
    for (const auto& actor : actors)
    {
        const float y = actor->transform.GetPosition().y;
        if (y >= 0.0f)
        {
            sum += y;
            ++onFloor;
        }
    }
    state.counters["on_floor"] = onFloor;
    state.counters["mean_height"] = onFloor > 0 ? sum / onFloor : 0.0;
}

struct Service
{
    Service()
    {
        physics = KivBench::StartPhysics();
        std::vector<Vec3> vertices;
        std::vector<std::uint32_t> indices;
        FloorMesh(vertices, indices);
        Kiv::RigidActorDesc floor;
        floor.geometryType = PhysXGeometryType::TriangleMesh;
        floor.triangleMesh = physics->CookTriangleMesh(vertices, indices);
        physics->CreateRigidActor(floor);
    }
    ~Service() { Kiv::ServiceRegistry::Clear(); }
    Kiv::PhysicsInterface* physics = nullptr;
};

// The service's world with its 1,000 boxes and their actors.
struct ServiceBoxes
{
    ServiceBoxes()
    {
        for (int i = 0; i < kGrid * kGrid * kGrid; ++i)
        {
            actors.push_back(std::make_unique<Actor>());
            actors.back()->scale = {1.0f, 1.0f, 1.0f};
            Kiv::RigidActorDesc desc;
            desc.actorType = PhysXActorType::Dynamic;
            desc.geometryType = PhysXGeometryType::Box;
            desc.boxHalfExtents = {kHalf, kHalf, kHalf};
            desc.pose = CommonUtilities::Matrix4x4<float>::CreateTranslation(BoxPosition(i));
            desc.owner = actors.back().get();
            service.physics->CreateRigidActor(desc);
        }
    }

    void Step() { service.physics->Step(kDt); }

    // The service goes first: its bodies point at the actors.
    std::vector<std::unique_ptr<Actor>> actors;
    Service service;
};

// Each iteration builds a fresh world (untimed), steps it kSteps times (timed) and reports where the boxes
// came to rest.
template <typename World>
void StepWholeWorlds(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        auto world = std::make_unique<World>();
        state.ResumeTiming();
        for (int s = 0; s < kSteps; ++s)
        {
            world->Step();
        }
        benchmark::DoNotOptimize(world->actors.back()->transform);
        state.PauseTiming();
        ReportOutcome(state, world->actors);
        world.reset();
        state.ResumeTiming();
    }
    state.counters["per_step"] =
        benchmark::Counter(static_cast<double>(kSteps),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// 1,000 boxes with their actors, stepped through the service (pose write-back included).
void BM_BoxesThroughPhysicsInterface(benchmark::State& state)
{
    const CombineRulesKept kept;
    StepWholeWorlds<ServiceBoxes>(state);
}
// One iteration builds and steps a whole world for seconds; repetitions give the spread.
BENCHMARK(BM_BoxesThroughPhysicsInterface)->Unit(benchmark::kMillisecond)->Iterations(1);

// Rows are the rotated axes, each scaled by the actor's scale; row 3 is the position.
void WriteTransform(const btTransform& pose, Actor& actor)
{
    const btMatrix3x3& basis = pose.getBasis();
    const float scale[3] = {actor.scale.x, actor.scale.y, actor.scale.z};
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3; ++column)
        {
            actor.transform(row, column) = basis[column][row] * scale[row];
        }
    }
    const btVector3& origin = pose.getOrigin();
    actor.transform.SetPosition({origin.x(), origin.y(), origin.z()});
}

// The same world in plain Bullet, set up as the service sets it up (solver thresholds in centimetres, the
// same shapes, margins, materials, damping and sleeping thresholds), each step followed by writing the
// moving boxes' transforms into their actors. It combines materials with whatever rule is installed: the
// caller installs the service's.
struct PlainBoxes
{
    PlainBoxes()
        : dispatcher(&configuration),
          world(&dispatcher, &broadphase, &solver, &configuration),
          box(btVector3(kHalf, kHalf, kHalf))
    {
        world.setGravity(btVector3(0.0f, -981.0f, 0.0f));
        world.getSolverInfo().m_restitutionVelocityThreshold = 0.2f * 981.0f;
        world.getSolverInfo().m_splitImpulsePenetrationThreshold *= 100.0f;
        world.getSolverInfo().m_linearSlop *= 100.0f;
        world.getDispatchInfo().m_allowedCcdPenetration *= 100.0f;
        FloorMesh(vertices, indices);
        arrays = std::make_unique<btTriangleIndexVertexArray>(
            static_cast<int>(indices.size() / 3), reinterpret_cast<int*>(indices.data()),
            3 * sizeof(std::uint32_t), static_cast<int>(vertices.size()), &vertices[0].x, sizeof(Vec3));
        floorShape = std::make_unique<btBvhTriangleMeshShape>(arrays.get(), true);
        btRigidBody::btRigidBodyConstructionInfo floorInfo(0.0f, nullptr, floorShape.get());
        floorInfo.m_friction = kFriction;
        floorInfo.m_restitution = kRestitution;
        floor = std::make_unique<btRigidBody>(floorInfo);
        world.addRigidBody(floor.get());
        box.setMargin(0.5f);
        btVector3 inertia;
        box.calculateLocalInertia(1.0f, inertia);
        for (int i = 0; i < kGrid * kGrid * kGrid; ++i)
        {
            actors.push_back(std::make_unique<Actor>());
            actors.back()->scale = {1.0f, 1.0f, 1.0f};
            btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &box, inertia);
            const Vec3 p = BoxPosition(i);
            info.m_startWorldTransform.setIdentity();
            info.m_startWorldTransform.setOrigin(btVector3(p.x, p.y, p.z));
            info.m_friction = kFriction;
            info.m_restitution = kRestitution;
            info.m_linearDamping = 0.1f;
            info.m_angularDamping = 0.1f;
            info.m_linearSleepingThreshold = 5.0f;
            info.m_angularSleepingThreshold = 0.1f;
            bodies.push_back(std::make_unique<btRigidBody>(info));
            world.addRigidBody(bodies.back().get());
        }
    }

    ~PlainBoxes()
    {
        for (auto& body : bodies)
        {
            world.removeRigidBody(body.get());
        }
        world.removeRigidBody(floor.get());
    }

    void Step()
    {
        world.stepSimulation(kDt, 0, kDt);
        for (std::size_t b = 0; b < bodies.size(); ++b)
        {
            if (bodies[b]->isActive())
            {
                WriteTransform(bodies[b]->getWorldTransform(), *actors[b]);
            }
        }
    }

    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world;
    std::vector<Vec3> vertices;
    std::vector<std::uint32_t> indices;
    std::unique_ptr<btTriangleIndexVertexArray> arrays;
    std::unique_ptr<btBvhTriangleMeshShape> floorShape;
    std::unique_ptr<btRigidBody> floor;
    btBoxShape box;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<std::unique_ptr<Actor>> actors;
};

void BM_BoxesPlainBullet(benchmark::State& state)
{
    const CombineRulesKept kept;
    gCalculateCombinedFrictionCallback = &AverageFriction;
    gCalculateCombinedRestitutionCallback = &AverageRestitution;
    StepWholeWorlds<PlainBoxes>(state);
}
BENCHMARK(BM_BoxesPlainBullet)->Unit(benchmark::kMillisecond)->Iterations(1);

// Both worlds side by side, stepped in turn, the order flipping every step, each step timed on its own:
// the machine's other work, which comes and goes over seconds, falls on both sides alike. Reports each
// side's total time (real and this thread's CPU time) and where each side's boxes came to rest.
void BM_BoxesSideBySide(benchmark::State& state)
{
    const CombineRulesKept kept;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto service = std::make_unique<ServiceBoxes>();  // installs the service's combine rules
        auto plain = std::make_unique<PlainBoxes>();
        KivBench::SideBySideTimes times;
        const auto timed = [&](int side)
        { times.Time(side, [&] { side == 0 ? service->Step() : plain->Step(); }); };
        state.ResumeTiming();
        for (int s = 0; s < kSteps; ++s)
        {
            timed(s % 2);
            timed(1 - s % 2);
        }
        state.PauseTiming();
        benchmark::DoNotOptimize(service->actors.back()->transform);
        benchmark::DoNotOptimize(plain->actors.back()->transform);
        times.Report(state);
        ReportOutcome(state, service->actors);
        const double onFloor = state.counters["on_floor"];
        const double meanHeight = state.counters["mean_height"];
        ReportOutcome(state, plain->actors);
        state.counters["project_on_floor"] = onFloor;
        state.counters["project_mean_height"] = meanHeight;
        plain.reset();
        service.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BoxesSideBySide)->Unit(benchmark::kMillisecond)->Iterations(1);

// 50 characters walking in circles on a level with walls and steps; reported per move.
void BM_CharacterMoves(benchmark::State& state)
{
    Service service;
    for (int i = 0; i < 20; ++i)
    {
        Kiv::RigidActorDesc wall;
        wall.geometryType = PhysXGeometryType::Box;
        wall.boxHalfExtents = {100.0f, 10.0f + 5.0f * static_cast<float>(i % 4), 100.0f};
        wall.pose = CommonUtilities::Matrix4x4<float>::CreateTranslation(
            {std::cos(static_cast<float>(i)) * 800.0f, 0.0f, std::sin(static_cast<float>(i)) * 800.0f});
        service.physics->CreateRigidActor(wall);
    }
    std::vector<Kiv::CapsuleController*> controllers;
    for (int i = 0; i < 50; ++i)
    {
        Kiv::ControllerDesc desc;
        desc.radius = 40.0f;
        desc.height = 140.0f;
        desc.stepOffset = 20.0f;
        desc.slopeLimit = std::cos(65.0f * 0.017453292f);
        desc.position = {static_cast<float>(i % 10) * 150.0f - 700.0f, 111.0f,
                         static_cast<float>(i / 10) * 150.0f - 350.0f};
        controllers.push_back(service.physics->CreateController(desc));
    }
    std::int64_t frame = 0;
    for (auto _ : state)
    {
        const float angle = static_cast<float>(frame) * 0.02f;
        for (std::size_t i = 0; i < controllers.size(); ++i)
        {
            const float a = angle + static_cast<float>(i);
            const Vec3 move{std::cos(a) * 400.0f * kDt, -10.0f * kDt, std::sin(a) * 400.0f * kDt};
            benchmark::DoNotOptimize(controllers[i]->Move(move, 0.001f, kDt, 7, nullptr));
        }
        service.physics->Step(kDt);
        ++frame;
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(controllers.size()));
    state.counters["per_move"] =
        benchmark::Counter(static_cast<double>(controllers.size()),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CharacterMoves)->Unit(benchmark::kMicrosecond);
}  // namespace
