// 100 players running over one floor for ten seconds of frames, against the same number of bare capsules
// moved by hand on the same floor: what the player's components (state, ability, movement, capsule
// controller with its gravity and ground checks, input state) cost on top of the capsule moves themselves.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "bench/BenchClock.h"
#include "bench/BenchPhysics.h"
#include "engine/assets/AssetRoots.h"
#include "engine/core/Engine.h"
#include "engine/core/ServiceRegistry.h"
#include "engine/world/Actor.h"
#include "engine/world/Scene.h"
#include "engine/world/SceneProvider.h"
#include "engine/world/physics/CapsuleController.h"
#include "engine/world/physics/PhysicsInterface.h"
#include "engine/world/physics/RigidActorDesc.h"
#include "game/gameplay/ActorTagSetup.h"
#include "game/gameplay/camera/CameraControllerComponent.h"
#include "game/gameplay/player/PlayerInputComponent.h"
#include "platform/os/ExecutablePath.h"

namespace
{
using Vec3 = CommonUtilities::Vector3<float>;
constexpr float kDt = 1.0f / 60.0f;
constexpr int kFrames = 600;
constexpr int kCharacters = 100;
constexpr int kTurnEvery = 120;  // frames between changes of the running direction
constexpr float kRunSpeed = 450.0f;
constexpr float kGravity = -981.0f;
constexpr float kMaxFall = 2000.0f;
// The player's capsule as the level spawner makes it.
constexpr float kRadius = 20.0f;
constexpr float kHeight = 140.0f;
constexpr float kStepOffset = 20.0f;
constexpr float kSlopeLimitDegrees = 65.0f;

// Where character i starts (foot), 10 x 10 at 200 apart, 5 above the floor.
Vec3 Start(int i)
{
    return {static_cast<float>(i % 10) * 200.0f - 900.0f, 5.0f, static_cast<float>(i / 10) * 200.0f - 900.0f};
}

// The stick of character i in the frame: a unit direction that turns by a quarter every kTurnEvery frames.
void Stick(int i, int frame, float& x, float& y)
{
    const float angle = static_cast<float>(i) * 0.7f + static_cast<float>(frame / kTurnEvery) * 1.5707964f;
    x = std::cos(angle);
    y = std::sin(angle);
}

// A 40000 x 40000 static box floor whose top is at height 0; the capsules cannot run off it in ten
// seconds.
void AddFloor(Kiv::PhysicsInterface& physics)
{
    Kiv::RigidActorDesc floor;
    floor.geometryType = PhysXGeometryType::Box;
    floor.boxHalfExtents = {20000.0f, 50.0f, 20000.0f};
    floor.pose = CommonUtilities::Matrix4x4<float>::CreateTranslation({0.0f, -50.0f, 0.0f});
    physics.CreateRigidActor(floor);
}

// The registered physics service with the default material library and the floor.
struct World
{
    World()
    {
        physics = KivBench::StartPhysics();
        EngineAssetRoot = Kiv::Platform::ExecutablePath().parent_path() / "../../bin/Assets";
        AddFloor(*physics);
    }
    ~World() { Kiv::ServiceRegistry::Clear(); }
    Kiv::PhysicsInterface* physics = nullptr;
};

// A second physics service with its own floor, outside the registry, beside the registered one (it shares
// the registered material library).
struct PrivateWorld
{
    PrivateWorld()
        : own(std::make_unique<Kiv::PhysicsInterface>(Kiv::Engine::PhysicsToleranceLength,
                                                      Kiv::Engine::PhysicsToleranceSpeed))
    {
        own->Initialize();
        own->CreateScene("Bare");
        own->SetActiveScene("Bare");
        AddFloor(*own);
        physics = own.get();
    }
    std::unique_ptr<Kiv::PhysicsInterface> own;
    Kiv::PhysicsInterface* physics = nullptr;
};

// The players: actors tagged "player" set up by the level's tag rules, and a camera actor in orbit mode
// looking along +z that their running is relative to. Only the players are updated.
struct Players
{
    Players()
    {
        Kiv::ServiceRegistry::Register(std::make_unique<Kiv::SceneProvider>());
        scene = std::make_unique<Scene>();
        scene->Clear();
        Kiv::ServiceRegistry::Get<Kiv::SceneProvider>()->scene = scene.get();
        camera = std::make_unique<Actor>();
        camera->AddComponent<CameraControllerComponent>()->SetMode(CameraMode::Orbit);
        scene->AddActorToTag("camera", camera.get());
        for (int i = 0; i < kCharacters; ++i)
        {
            auto actor = std::make_unique<Actor>();
            actor->transform = CommonUtilities::Matrix4x4<float>::CreateTranslation(Start(i));
            actor->AddTag("player");
            ApplyActorTagRules(*actor);
            inputs.push_back(&actor->GetComponent<PlayerInputComponent>()->GetState());
            actors.push_back(std::move(actor));
        }
    }
    ~Players()
    {
        actors.clear();
        scene->RemoveActorFromTags(camera.get());
        camera.reset();
        scene.reset();
    }

    void Frame(int frame)
    {
        world.physics->Step(kDt);
        for (int i = 0; i < kCharacters; ++i)
        {
            Stick(i, frame, inputs[i]->moveX, inputs[i]->moveY);
            actors[i]->Update(kDt);
        }
    }

    Vec3 Foot(int i) const { return actors[i]->transform.GetPosition(); }

    World world;
    std::unique_ptr<Scene> scene;
    std::unique_ptr<Actor> camera;
    std::vector<std::unique_ptr<Actor>> actors;
    std::vector<PlayerInputState*> inputs;
};

// The same capsules moved directly: the stick's direction at the run speed, gravity integrated and
// clamped, the vertical speed reset when the move lands. In the registered world, or, beside the players,
// in a world of their own.
template <typename WorldKind>
struct BareCapsules
{
    BareCapsules()
    {
        for (int i = 0; i < kCharacters; ++i)
        {
            Kiv::ControllerDesc desc;
            desc.radius = kRadius;
            desc.height = kHeight;
            desc.stepOffset = kStepOffset;
            desc.slopeLimit = std::fabs(std::cos(kSlopeLimitDegrees * 0.017453292f));
            desc.material = world.physics->GetDefaultMaterial();
            Vec3 centre = Start(i);
            centre.y += kRadius + kHeight * 0.5f;
            desc.position = centre;
            capsules.push_back(world.physics->CreateController(desc));
        }
        verticalSpeed.assign(kCharacters, 0.0f);
    }

    void Frame(int frame)
    {
        world.physics->Step(kDt);
        for (int i = 0; i < kCharacters; ++i)
        {
            float x = 0.0f;
            float y = 0.0f;
            Stick(i, frame, x, y);
            float& vy = verticalSpeed[i];
            vy = std::max(vy + kGravity * kDt, -kMaxFall);
            const Vec3 move{-x * kRunSpeed * kDt, vy * kDt, y * kRunSpeed * kDt};
            if ((capsules[i]->Move(move, 0.001f, kDt, 7, nullptr) & Kiv::ControllerCollisionFlag::Down) != 0)
            {
                vy = 0.0f;
            }
        }
    }

    Vec3 Foot(int i) const
    {
        const auto foot = capsules[i]->GetFootPosition();
        return {static_cast<float>(foot.x), static_cast<float>(foot.y), static_cast<float>(foot.z)};
    }

    WorldKind world;
    std::vector<Kiv::CapsuleController*> capsules;
    std::vector<float> verticalSpeed;
};

// How many characters stand on the floor at the end (foot within 2 of its top) and how far they are from
// where they started on average: both sides must agree on the first and roughly on the second.
template <typename Side>
void ReportOutcome(benchmark::State& state, const Side& side)
{
    int standing = 0;
    double travelled = 0.0;
    for (int i = 0; i < kCharacters; ++i)
    {
        const Vec3 foot = side.Foot(i);
        standing += std::fabs(foot.y) < 2.0f ? 1 : 0;
        const Vec3 start = Start(i);
        travelled += std::hypot(foot.x - start.x, foot.z - start.z);
    }
    state.counters["standing"] = standing;
    state.counters["mean_distance"] = travelled / kCharacters;
}

template <typename Side>
void RunFrames(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        auto side = std::make_unique<Side>();
        state.ResumeTiming();
        for (int frame = 0; frame < kFrames; ++frame)
        {
            side->Frame(frame);
        }
        state.PauseTiming();
        ReportOutcome(state, *side);
        side.reset();
        state.ResumeTiming();
    }
}

void BM_PlayersRunning(benchmark::State& state)
{
    RunFrames<Players>(state);
}
BENCHMARK(BM_PlayersRunning)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_BareCapsulesRunning(benchmark::State& state)
{
    RunFrames<BareCapsules<World>>(state);
}
BENCHMARK(BM_BareCapsulesRunning)->Unit(benchmark::kMillisecond)->Iterations(1);

// Both side by side, a frame of each in turn, the order flipping every frame, each frame timed on its own:
// the machine's other work, which comes and goes over seconds, falls on both sides alike. Reports each
// side's total time (real and this thread's processor time) and the outcome of each.
void BM_PlayersSideBySide(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        auto players = std::make_unique<Players>();
        auto bare = std::make_unique<BareCapsules<PrivateWorld>>();
        KivBench::SideBySideTimes times;
        const auto timed = [&](int side, int frame)
        { times.Time(side, [&] { side == 0 ? players->Frame(frame) : bare->Frame(frame); }); };
        state.ResumeTiming();
        for (int frame = 0; frame < kFrames; ++frame)
        {
            timed(frame % 2, frame);
            timed(1 - frame % 2, frame);
        }
        state.PauseTiming();
        times.Report(state);
        ReportOutcome(state, *players);
        const double standing = state.counters["standing"];
        const double distance = state.counters["mean_distance"];
        ReportOutcome(state, *bare);
        state.counters["project_standing"] = standing;
        state.counters["project_mean_distance"] = distance;
        bare.reset();
        players.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PlayersSideBySide)->Unit(benchmark::kMillisecond)->Iterations(1);
}  // namespace
