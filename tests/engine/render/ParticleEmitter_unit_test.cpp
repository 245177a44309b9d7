// The particle emitter on the CPU with a seeded random source: the order of the random draws at spawn,
// the spawn shapes, motion, the retiring of dead particles, curves, bursts, the spawn clock, and the
// vertex buffer it gets from the null GPU backend.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/render/GraphicsEngine.h"
#include "engine/render/ParticleEmitter.h"
#include "engine/render/RandomFloat.h"
#include "engine/world/Actor.h"
#include "engine/world/components/ParticleSystemComponent.h"
#include "platform/gpu/Gpu.h"
#include "platform/gpu/Resources.h"

namespace
{
using Vector3 = CommonUtilities::Vector3<float>;
using Vector4 = CommonUtilities::Vector4<float>;

// Settings whose particles live long and start still, so a test sees only what it changes.
EmitterSettings StillSettings()
{
    EmitterSettings s;
    s.emitterType = 1;
    s.lifetimeRange = {100.0f, 100.0f};
    s.startSpeedRange = {0.0f, 0.0f};
    return s;
}

std::unique_ptr<ParticleEmitter> MakeEmitter(const EmitterSettings& settings)
{
    auto emitter = std::make_unique<ParticleEmitter>();
    emitter->SetSettings(std::make_unique<EmitterSettings>(settings));
    emitter->CreateVertexBuffer();
    return emitter;
}

Vector3 PositionOf(const ParticleVertex& p)
{
    return {p.position.x, p.position.y, p.position.z};
}

void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// Each shape draws its offset between the lifetime and the size, in the documented order: the box x, y
// and z; the sphere's azimuth, polar angle and radius; nothing for a point or an unknown shape.
TEST(ParticleEmitter, SpawnDrawsItsRandomValuesInOrder)
{
    for (const std::uint8_t shape : {0, 1, 2, 9})
    {
        EmitterSettings s;
        s.emitterType = 1;
        s.shape = shape;
        s.lifetimeRange = {1.0f, 3.0f};
        s.emitterExtents = {2.0f, 3.0f, 4.0f};
        s.sphereRadius = 5.0f;
        s.startSizeRange = {0.5f, 1.5f};
        s.startAngleRange = {0.0f, 1.0f};
        s.startSpeedRange = {2.0f, 4.0f};
        s.startColor = {0.1f, 0.2f, 0.3f, 0.4f};
        auto emitter = MakeEmitter(s);
        SeedRandomFloat(1234u);
        emitter->Spawn(1);
        ASSERT_EQ(emitter->GetVertexCount(), 1u);

        SeedRandomFloat(1234u);
        const float life = RandomFloat(1.0f, 3.0f);
        Vector3 offset;
        if (shape == 1)
        {
            offset.x = RandomFloat(-2.0f, 2.0f);
            offset.y = RandomFloat(-3.0f, 3.0f);
            offset.z = RandomFloat(-4.0f, 4.0f);
        }
        else if (shape == 2)
        {
            const float phi = 6.2831855f * RandomFloat(0.0f, 1.0f);
            const float theta = std::acos(2.0f * RandomFloat(0.0f, 1.0f) - 1.0f);
            const float r = 5.0f * RandomFloat(0.0f, 1.0f);
            offset = {r * std::sin(theta) * std::cos(phi), r * std::sin(theta) * std::sin(phi),
                      r * std::cos(theta)};
        }
        const float size = RandomFloat(0.5f, 1.5f);
        const float angle = RandomFloat(0.0f, 1.0f);
        const float speed = RandomFloat(2.0f, 4.0f);

        const ParticleVertex& p = emitter->GetParticles()[0];
        EXPECT_EQ(p.position.w, life) << int(shape);
        ExpectNear(PositionOf(p), offset, 1e-5f, "offset");
        EXPECT_EQ(p.size, (CommonUtilities::Vector2<float>{size, size})) << int(shape);
        EXPECT_EQ(p.angle, angle) << int(shape);
        // The start angle is also the direction of flight in the emitter's XY plane.
        ExpectNear(p.velocity, {speed * std::cos(angle), speed * std::sin(angle), 0.0f}, 1e-5f, "velocity");
        EXPECT_EQ(p.color, s.startColor);
        EXPECT_EQ(p.lifetime, 0.0f);
        EXPECT_EQ(p.channelMask, (Vector4{1, 1, 1, 1}));
        EXPECT_EQ(p.custom, (Vector4{0, 0, 0, 0}));
    }
}

// The radius is drawn uniformly, not the volume: every offset lies inside the sphere, and about half of
// them lie inside half the radius (an eighth would for a uniform volume).
TEST(ParticleEmitter, SphereOffsetsStayInsideAndGatherTowardTheCentre)
{
    EmitterSettings s = StillSettings();
    s.shape = 2;
    s.sphereRadius = 0.5f;
    s.maxParticles = 4000;
    auto emitter = MakeEmitter(s);
    SeedRandomFloat(99u);
    emitter->Spawn(4000);
    int inner = 0;
    for (const ParticleVertex& p : emitter->GetParticles())
    {
        const float distance = PositionOf(p).Length();
        ASSERT_LE(distance, 0.5f + 1e-6f);
        inner += distance < 0.25f ? 1 : 0;
    }
    EXPECT_NEAR(inner / 4000.0, 0.5, 0.05);
}

// Gravity is -9.82 scaled, drag damps by max(0, 1 - drag * dt) before gravity is added, and positions move
// by the new velocity.
TEST(ParticleEmitter, GravityAndDragMoveParticles)
{
    struct Case
    {
        float gravityScale;
        float drag;
        float dt;
        Vector3 velocity;  // after one step, from (1, 0, 0)
    };
    const Case cases[] = {
        {1.0f, 0.0f, 0.5f, {1.0f, -4.91f, 0.0f}},
        {2.0f, 0.0f, 0.25f, {1.0f, -4.91f, 0.0f}},
        {0.0f, 0.5f, 0.5f, {0.75f, 0.0f, 0.0f}},
        {1.0f, 2.0f, 0.6f, {0.0f, -5.892f, 0.0f}},  // damping clamped at 0: the start velocity is gone
    };
    for (const Case& c : cases)
    {
        EmitterSettings s = StillSettings();
        s.startSpeedRange = {1.0f, 1.0f};
        s.gravityScale = c.gravityScale;
        s.drag = c.drag;
        auto emitter = MakeEmitter(s);
        emitter->Spawn(1);
        emitter->Simulate(c.dt);
        const ParticleVertex& p = emitter->GetParticles()[0];
        ExpectNear(p.velocity, c.velocity, 1e-5f, "velocity");
        ExpectNear(PositionOf(p), c.velocity * c.dt, 1e-5f, "position");
        EXPECT_FLOAT_EQ(p.lifetime, c.dt);
        EXPECT_EQ(p.position.w, 100.0f);  // the lifetime stays in w
    }
}

// A dead particle is replaced by the last one, which is simulated in the same step (exactly once).
TEST(ParticleEmitter, DeadParticlesAreReplacedByTheLast)
{
    EmitterSettings s = StillSettings();
    s.colorOverLife.Clear();
    s.colorOverLife.AddKey(0.0f, {0, 0, 0, 1});
    auto emitter = MakeEmitter(s);
    for (const float life : {0.5f, 5.0f, 3.0f, 0.6f})
    {
        emitter->GetSettings()->lifetimeRange = {life, life};
        emitter->Spawn(1);
    }
    emitter->Simulate(0.75f);
    const std::vector<ParticleVertex>& particles = emitter->GetParticles();
    ASSERT_EQ(particles.size(), 2u);
    // The first died and took the last (which died too), then the third: [3.0, 5.0].
    EXPECT_EQ(particles[0].position.w, 3.0f);
    EXPECT_EQ(particles[1].position.w, 5.0f);
    EXPECT_FLOAT_EQ(particles[0].lifetime, 0.75f);
    EXPECT_FLOAT_EQ(particles[1].lifetime, 0.75f);

    // A particle dies on the step whose age reaches its lifetime exactly.
    emitter->GetSettings()->lifetimeRange = {0.25f, 0.25f};
    emitter->Spawn(1);
    emitter->Simulate(0.25f);
    EXPECT_EQ(emitter->GetVertexCount(), 2u);
}

// The start values last until the first step; from then on the curves give colour, size and angle by
// normalised age. Default curves: the rainbow, size 0 to 1, angle 0 to 6. An empty curve gives zero.
TEST(ParticleEmitter, CurvesReplaceTheStartValues)
{
    EmitterSettings s = StillSettings();
    s.lifetimeRange = {2.0f, 2.0f};
    s.startColor = {0.5f, 0.5f, 0.5f, 0.5f};
    s.startSizeRange = {7.0f, 7.0f};
    s.startAngleRange = {0.3f, 0.3f};
    auto emitter = MakeEmitter(s);
    emitter->Spawn(1);
    EXPECT_EQ(emitter->GetParticles()[0].color, s.startColor);
    emitter->Simulate(0.25f);  // t = 0.125: between red and green
    const ParticleVertex& p = emitter->GetParticles()[0];
    EXPECT_NEAR(p.color.x, 0.5f, 1e-4f);
    EXPECT_NEAR(p.color.y, 0.5f, 1e-4f);
    EXPECT_NEAR(p.color.z, 0.0f, 1e-4f);
    EXPECT_NEAR(p.size.x, 0.125f, 1e-4f);
    EXPECT_NEAR(p.angle, 0.75f, 1e-4f);
    emitter->Simulate(1.25f);  // t = 0.75: yellow
    EXPECT_NEAR(emitter->GetParticles()[0].color.x, 1.0f, 1e-4f);
    EXPECT_NEAR(emitter->GetParticles()[0].color.y, 1.0f, 1e-4f);
    EXPECT_NEAR(emitter->GetParticles()[0].color.z, 0.0f, 1e-4f);

    emitter->GetSettings()->colorOverLife.Clear();
    emitter->Simulate(0.1f);
    EXPECT_EQ(emitter->GetParticles()[0].color, (Vector4{0, 0, 0, 0}));
}

// 60 updates a second at 10 a second: the fraction is carried, so a second spawns 10. Spawning stops once
// a non-looping emitter's duration has passed; duration 0 never stops; a full emitter drops spawns.
TEST(ParticleEmitter, TheSpawnClockCarriesFractionsAndHonoursTheDuration)
{
    EmitterSettings s = StillSettings();
    auto emitter = MakeEmitter(s);
    emitter->Play();
    for (int i = 0; i < 60; ++i)
    {
        emitter->Update(1.0f / 60.0f);
    }
    EXPECT_EQ(emitter->GetVertexCount(), 10u);
    EXPECT_NEAR(emitter->GetElapsed(), 1.0f, 1e-5f);

    s.looping = false;
    s.duration = 2.0f;
    auto limited = MakeEmitter(s);
    limited->Play();
    for (int i = 0; i < 40; ++i)
    {
        limited->Update(0.125f);
    }
    EXPECT_EQ(limited->GetVertexCount(), 20u);  // spawning ended at 2 s; the particles live on

    s.duration = 0.0f;
    s.maxParticles = 3;
    auto full = MakeEmitter(s);
    full->Play();
    full->Update(10.0f);
    EXPECT_EQ(full->GetVertexCount(), 3u);
    EXPECT_EQ(full->GetSpawnRemainder(), 0.0f);  // the dropped spawns are consumed

    // An update while stopped, or without settings, changes nothing.
    full->Stop();
    full->Update(1.0f);
    EXPECT_EQ(full->GetElapsed(), 10.0f);
    ParticleEmitter bare;
    bare.Play();
    bare.Update(1.0f);
    bare.Spawn(5);
    EXPECT_EQ(bare.GetVertexCount(), 0u);
    EXPECT_EQ(bare.GetElapsed(), 0.0f);
}

// A disabled emitter keeps its clock and bounds but neither spawns nor moves its particles; stopping the
// spawning lets live particles run out.
TEST(ParticleEmitter, DisabledEmittersAdvanceTheirClockOnly)
{
    EmitterSettings s = StillSettings();
    s.startSpeedRange = {1.0f, 1.0f};
    auto emitter = MakeEmitter(s);
    emitter->Spawn(2);
    emitter->Play();
    emitter->SetEnabled(false);
    emitter->Update(0.5f);
    EXPECT_EQ(emitter->GetElapsed(), 0.5f);
    EXPECT_EQ(emitter->GetVertexCount(), 2u);
    EXPECT_EQ(emitter->GetParticles()[0].lifetime, 0.0f);
    EXPECT_EQ(emitter->GetBoundsRadius(), 0.0f);  // both at the origin, bounds updated
    emitter->Spawn(3);
    EXPECT_EQ(emitter->GetVertexCount(), 2u);

    emitter->SetEnabled(true);
    emitter->StopSpawning();
    emitter->Update(1.0f);
    EXPECT_EQ(emitter->GetVertexCount(), 2u);
    EXPECT_FLOAT_EQ(emitter->GetParticles()[0].lifetime, 1.0f);
    EXPECT_TRUE(emitter->IsPlaying());
    EXPECT_FALSE(emitter->IsSpawning());
}

TEST(ParticleEmitter, BoundsAreCentredOnTheFirstParticle)
{
    EmitterSettings s = StillSettings();
    auto emitter = MakeEmitter(s);
    emitter->UpdateBounds();
    EXPECT_EQ(emitter->GetBoundsRadius(), 0.0f);
    s.shape = 1;
    s.emitterExtents = {10.0f, 10.0f, 10.0f};
    emitter->SetSettings(std::make_unique<EmitterSettings>(s));
    emitter->Spawn(50);
    emitter->UpdateBounds();
    const Vector3 first = PositionOf(emitter->GetParticles()[0]);
    EXPECT_EQ(emitter->GetBoundsCenter(), first);
    float farthest = 0.0f;
    for (const ParticleVertex& p : emitter->GetParticles())
    {
        farthest = std::max(farthest, (PositionOf(p) - first).Length());
    }
    EXPECT_NEAR(emitter->GetBoundsRadius(), farthest, 1e-4f);
}

// In world space a particle starts where the owner's transform puts the shape, flies along the
// transformed direction and inherits the effect's velocity once; in local space it starts at the shape's
// offset and inherits nothing.
TEST(ParticleEmitter, WorldSpaceUsesTheOwnersTransformAndInheritedVelocity)
{
    Actor actor;
    auto* component = actor.AddComponent<ParticleSystemComponent>();
    // A quarter turn about z (x becomes y) at (100, 0, 0).
    actor.transform = CommonUtilities::Matrix4x4<float>({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 100, 0, 0, 1});
    for (const bool world : {true, false})
    {
        EmitterSettings s = StillSettings();
        s.inWorldSpace = world;
        s.startSpeedRange = {2.0f, 2.0f};
        s.gravityScale = 0.0f;
        auto owned = MakeEmitter(s);
        ParticleEmitter* emitter = owned.get();
        component->AddEmitter(std::move(owned));
        emitter->SetInheritedVelocity({true, 0.0f, 0.0f, 5.0f});
        emitter->Spawn(1);
        const ParticleVertex& p = emitter->GetParticles()[0];
        if (world)
        {
            ExpectNear(PositionOf(p), {100, 0, 0}, 1e-5f, "world position");
            ExpectNear(p.velocity, {0, 2, 5}, 1e-5f, "world velocity");
        }
        else
        {
            ExpectNear(PositionOf(p), {0, 0, 0}, 1e-5f, "local position");
            ExpectNear(p.velocity, {2, 0, 0}, 1e-5f, "local velocity");
        }
        // Inherited once: the next step moves by the velocity alone.
        emitter->Simulate(1.0f);
        ExpectNear(PositionOf(emitter->GetParticles()[0]), PositionOf(p), 1e-5f, "moved");
    }
}

// Creating the buffer spawns the start burst; Stop empties the emitter and bursts again into the same
// buffer. A file's particle limit beyond the engine's is cut down before anything is reserved.
TEST(ParticleEmitter, BurstsAndTheBoundedVertexBuffer)
{
    GraphicsEngine& graphics = GraphicsEngine::GetInstance();
    ASSERT_TRUE(graphics.InitializeHeadlessDevice(Kiv::Gpu::BackendKind::Null, 64, 64, false));
    EmitterSettings s = StillSettings();
    s.startBurstCount = 5;
    s.maxParticles = 40;
    auto emitter = MakeEmitter(s);
    EXPECT_EQ(emitter->GetVertexCount(), 5u);
    const GpuBuffer& buffer = emitter->GetVertexBuffer();
    ASSERT_NE(buffer.buffer, nullptr);
    EXPECT_EQ(buffer.name, "Emitter_DVX");
    EXPECT_EQ(buffer.buffer->DebugName(), "Emitter_DVX");
    EXPECT_EQ(buffer.stride, 92u);
    EXPECT_EQ(buffer.byteSize, 92u * 40u);
    const auto first = buffer.buffer;

    emitter->Play();
    emitter->Update(1.0f);
    EXPECT_EQ(emitter->GetVertexCount(), 15u);
    emitter->Stop();
    EXPECT_FALSE(emitter->IsPlaying());
    EXPECT_EQ(emitter->GetVertexCount(), 5u);
    EXPECT_EQ(emitter->GetVertexBuffer().buffer, first);

    s.maxParticles = 4294967295u;
    s.startBurstCount = 4294967295u;
    auto huge = MakeEmitter(s);
    EXPECT_EQ(huge->GetCapacity(), ParticleEmitter::MaxParticleCapacity);
    EXPECT_EQ(huge->GetVertexCount(), ParticleEmitter::MaxParticleCapacity);
    EXPECT_EQ(huge->GetParticles().capacity(), ParticleEmitter::MaxParticleCapacity);
    EXPECT_EQ(huge->GetVertexBuffer().byteSize, 92ull * ParticleEmitter::MaxParticleCapacity);

    // An extreme rate spawns what fits and carries nothing that is not a number.
    s.startBurstCount = 0;
    s.maxParticles = 10;
    s.spawnRate = 3.0e38f;
    auto fast = MakeEmitter(s);
    fast->Play();
    fast->Update(10.0f);
    EXPECT_EQ(fast->GetVertexCount(), 10u);
    EXPECT_EQ(fast->GetSpawnRemainder(), 0.0f);
}

}  // namespace
