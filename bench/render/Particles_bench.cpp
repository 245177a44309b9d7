// 100,000 live particles simulated and uploaded per frame: a particle emitter with the default curves
// (five colour keys, two size keys, two angle keys), drag and gravity, updated and written into its
// dynamic vertex buffer through a command list, against a plain loop over an array of the same 92-byte
// records doing the same arithmetic (ageing, curve look-ups, damping, gravity, motion, bounds) and the
// same discarding write on the GPU layer's deferred context. No particle dies during the run, so both
// sides touch every particle every frame. The null backend records the write (a copy of the bytes).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/KeepFreedMemory.h"
#include "engine/render/EmitterSettings.h"
#include "engine/render/GraphicsCommandList.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/ParticleEmitter.h"
#include "engine/render/RHIDevice.h"
#include "platform/gpu/Gpu.h"

namespace
{
constexpr std::uint32_t ParticleCount = 100000;
constexpr float Dt = 1.0f / 60.0f;

EmitterSettings BenchSettings()
{
    EmitterSettings s;
    s.emitterType = 1;
    s.maxParticles = ParticleCount;
    s.startBurstCount = ParticleCount;
    s.spawnRate = 0.0f;
    s.shape = 2;
    s.sphereRadius = 50.0f;
    s.lifetimeRange = {1.0e6f, 1.0e6f};  // nobody dies while the benchmark runs
    s.startSpeedRange = {10.0f, 40.0f};
    s.startAngleRange = {0.0f, 6.28f};
    s.drag = 0.5f;
    return s;
}

void StartDevice()
{
    GraphicsEngine& graphics = GraphicsEngine::GetInstance();
    if (!graphics.IsInitialized() &&
        !graphics.InitializeHeadlessDevice(Kiv::Gpu::BackendKind::Null, 64, 64, false))
    {
        std::abort();
    }
}

void BM_ParticleEmitterUpdateAndUpload(benchmark::State& state)
{
    StartDevice();
    GraphicsEngine& graphics = GraphicsEngine::GetInstance();
    ParticleEmitter emitter;
    emitter.SetSettings(std::make_unique<EmitterSettings>(BenchSettings()));
    emitter.CreateVertexBuffer();
    emitter.Play();
    if (emitter.GetVertexCount() != ParticleCount)
    {
        std::abort();
    }
    GraphicsCommandList list;
    if (!graphics.InitCommandList("Particle bench", list))
    {
        std::abort();
    }
    for (auto _ : state)
    {
        list.ReleaseRecorded();
        emitter.Update(Dt);
        list.UpdateBuffer(emitter.GetVertexBuffer(), emitter.GetVertexData(),
                          emitter.GetVertexCount() * sizeof(ParticleVertex));
        list.Finish();
        benchmark::DoNotOptimize(emitter.GetBoundsRadius());
    }
    state.SetItemsProcessed(state.iterations() * ParticleCount);
    state.counters["live"] = static_cast<double>(emitter.GetVertexCount());
}
BENCHMARK(BM_ParticleEmitterUpdateAndUpload)->Unit(benchmark::kMicrosecond);

// A piecewise-linear curve over plain arrays: the same keys and the same interpolation.
template <typename T, std::size_t N>
struct PlainCurve
{
    std::uint32_t positions[N];
    T values[N];

    T operator()(float t) const
    {
        const auto b = static_cast<std::uint32_t>(100000.0f * t);
        if (b <= positions[0])
        {
            return values[0];
        }
        if (b >= positions[N - 1])
        {
            return values[N - 1];
        }
        std::size_t k = 1;
        while (positions[k] < b)
        {
            ++k;
        }
        if (positions[k] == b)
        {
            return values[k];
        }
        const float pt = static_cast<float>(positions[k - 1]) / 100000.0f;
        const float kt = static_cast<float>(positions[k]) / 100000.0f;
        const float f = std::clamp((t - pt) / (kt - pt), 0.0f, 1.0f);
        return values[k - 1] + (values[k] - values[k - 1]) * f;
    }
};

void BM_PlainParticleLoop(benchmark::State& state)
{
    using V2 = CommonUtilities::Vector2<float>;
    using V4 = CommonUtilities::Vector4<float>;
    StartDevice();
    RHIDevice& device = *GraphicsEngine::GetInstance().GetDevice();
    // The same particles as the emitter starts with.
    ParticleEmitter source;
    source.SetSettings(std::make_unique<EmitterSettings>(BenchSettings()));
    source.CreateVertexBuffer();
    std::vector<ParticleVertex> particles = source.GetParticles();
    const PlainCurve<V4, 5> colour{
        {0, 25000, 50000, 75000, 100000},
        {V4{1, 0, 0, 1}, V4{0, 1, 0, 1}, V4{0, 0, 1, 1}, V4{1, 1, 0, 1}, V4{0, 1, 1, 1}}};
    const PlainCurve<V2, 2> size{{0, 100000}, {V2{0, 0}, V2{1, 1}}};
    const PlainCurve<float, 2> angle{{0, 100000}, {0.0f, 6.0f}};
    std::unique_ptr<Kiv::Gpu::DeviceContext> context;
    if (device.GetDevice()->CreateDeferredContext(&context) != Kiv::Gpu::Result::Ok)
    {
        std::abort();
    }
    std::unique_ptr<Kiv::Gpu::CommandList> recorded;
    Kiv::Gpu::Buffer* buffer = source.GetVertexBuffer().buffer.get();
    const float gravity = -9.82f * Dt;
    const float damping = 1.0f - 0.5f * Dt;
    for (auto _ : state)
    {
        if (recorded)
        {
            context->RecycleCommandList(std::move(recorded));
        }
        for (ParticleVertex& p : particles)
        {
            p.lifetime += Dt;
            const float t = p.lifetime / p.position.w;
            p.color = colour(t);
            p.size = size(t);
            p.angle = angle(t);
            p.velocity *= damping;
            p.velocity.y += gravity;
            p.position.x += p.velocity.x * Dt;
            p.position.y += p.velocity.y * Dt;
            p.position.z += p.velocity.z * Dt;
        }
        const V4& first = particles.front().position;
        float farthest = 0.0f;
        for (const ParticleVertex& p : particles)
        {
            const float dx = p.position.x - first.x;
            const float dy = p.position.y - first.y;
            const float dz = p.position.z - first.z;
            farthest = std::max(farthest, dx * dx + dy * dy + dz * dz);
        }
        context->WriteDiscard(buffer, particles.data(),
                              static_cast<std::uint32_t>(particles.size() * sizeof(ParticleVertex)));
        context->FinishCommandList(&recorded);
        benchmark::DoNotOptimize(std::sqrt(farthest));
    }
    state.SetItemsProcessed(state.iterations() * ParticleCount);
    state.counters["live"] = static_cast<double>(particles.size());
}
BENCHMARK(BM_PlainParticleLoop)->Unit(benchmark::kMicrosecond);

}  // namespace
