/*
 * Measures the event system and the vector and matrix maths in isolation. The event benchmarks
 * time dispatching to N listeners, calling N plain functions as a yardstick, and adding and
 * removing one listener; subscriptions live in shared state, so each run must end the ones it made
 * or the next would dispatch to too many. The maths benchmarks prepare fixed inputs outside the
 * timed loop, work through the whole array in each iteration and report their speed per element.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/core/event/Event.h"
#include "engine/core/math/CommonUtilities.h"

namespace
{
struct BenchEvent
{
    int value = 0;
};

// One dispatch of a type with N listeners; reported per listener call.
void BM_EventDispatch(benchmark::State& state)
{
    const auto listeners = static_cast<int>(state.range(0));
    int sink = 0;
    std::vector<std::shared_ptr<Kiv::EventListener<BenchEvent>>> kept;
    for (int i = 0; i < listeners; ++i)
    {
        kept.push_back(Kiv::Event::Subscribe<BenchEvent>([&sink](const BenchEvent& e) { sink += e.value; }));
    }
    BenchEvent event{1};
    for (auto _ : state)
    {
        Kiv::Event::Dispatch(event);
        // Makes the compiler treat the sum as used, so the listeners' work cannot be dropped.
        benchmark::DoNotOptimize(sink);
    }
    // Counts listener calls, not dispatches: 1000 iterations with 100 listeners give 100,000
    // items.
    state.SetItemsProcessed(state.iterations() * listeners);
    // Without this, the run with 10 listeners would also reach the one left by the run before.
    for (const auto& listener : kept)
    {
        Kiv::Event::Unsubscribe<BenchEvent>(listener.get());
    }
}
BENCHMARK(BM_EventDispatch)->Arg(1)->Arg(10)->Arg(100)->Arg(1000);

// The same callbacks called straight from a vector of std::function, for scale.
void BM_PlainFunctionCalls(benchmark::State& state)
{
    const auto listeners = static_cast<int>(state.range(0));
    int sink = 0;
    // N copies of one callable, each called through its own std::function.
    std::vector<std::function<void(const BenchEvent&)>> functions(
        static_cast<std::size_t>(listeners), [&sink](const BenchEvent& e) { sink += e.value; });
    BenchEvent event{1};
    for (auto _ : state)
    {
        for (auto& f : functions)
        {
            f(event);
        }
        benchmark::DoNotOptimize(sink);
    }
    state.SetItemsProcessed(state.iterations() * listeners);
}
BENCHMARK(BM_PlainFunctionCalls)->Arg(1)->Arg(10)->Arg(100)->Arg(1000);

// What a subscriber pays: one subscription and its end, on a list of N others. Ending a subscription
// fences every thread once (so a dispatch elsewhere can be waited for) and frees what no dispatch walks.
void BM_SubscribeAndUnsubscribe(benchmark::State& state)
{
    const auto others = static_cast<int>(state.range(0));
    std::vector<std::shared_ptr<Kiv::EventListener<BenchEvent>>> kept;
    for (int i = 0; i < others; ++i)
    {
        kept.push_back(Kiv::Event::Subscribe<BenchEvent>([](const BenchEvent&) {}));
    }
    for (auto _ : state)
    {
        // The new listener is gone again by the end of the iteration, so the list is back at N
        // others each time. The time reported is for the pair of calls.
        auto listener = Kiv::Event::Subscribe<BenchEvent>([](const BenchEvent&) {});
        Kiv::Event::Unsubscribe<BenchEvent>(listener.get());
    }
    for (const auto& listener : kept)
    {
        Kiv::Event::Unsubscribe<BenchEvent>(listener.get());
    }
}
BENCHMARK(BM_SubscribeAndUnsubscribe)->Arg(10)->Arg(1000);

std::vector<CommonUtilities::Vector3<float>> MakeVectors()
{
    std::vector<CommonUtilities::Vector3<float>> vectors;
    for (int i = 0; i < 4096; ++i)
    {
        // The remainders repeat at 17, 13 and 7, which gives varied but reproducible input: i = 20
        // yields (-5, 7.5, 18). As y is at least 0.5, no vector has zero length.
        vectors.push_back({static_cast<float>(i % 17) - 8.0f, static_cast<float>(i % 13) + 0.5f,
                           static_cast<float>(i % 7) * 3.0f});
    }
    return vectors;
}

void BM_Normalize(benchmark::State& state)
{
    const auto source = MakeVectors();
    auto vectors = source;
    for (auto _ : state)
    {
        for (auto& v : vectors)
        {
            // Normalised in place, so from the second iteration on the input already has about
            // unit length. The version below works the same way, which keeps the two comparable.
            v.Normalize();
        }
        benchmark::DoNotOptimize(vectors.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(vectors.size()));
}
BENCHMARK(BM_Normalize);

void BM_NormalizeExactSqrt(benchmark::State& state)
{
    auto vectors = MakeVectors();
    for (auto _ : state)
    {
        for (auto& v : vectors)
        {
            const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
            // A zero vector stays zero instead of being divided by zero.
            v = length > 0.0f ? v / length : CommonUtilities::Vector3<float>{};
        }
        benchmark::DoNotOptimize(vectors.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(vectors.size()));
}
BENCHMARK(BM_NormalizeExactSqrt);

void BM_Decompose(benchmark::State& state)
{
    using CommonUtilities::Matrix4x4f;
    using CommonUtilities::Quaternion;
    std::vector<Matrix4x4f> matrices;
    for (int i = 0; i < 1024; ++i)
    {
        // Scale, rotation and translation all vary with i: for i = 5 the x scale is 3, the angle
        // 0.05 radians and the x position 5.
        matrices.push_back(Matrix4x4f::Compose(
            {1.0f + static_cast<float>(i % 3), 2.0f, 0.5f},
            Quaternion<float>::FromAxisAngle(CommonUtilities::Vector3<float>{1, 2, 3}.GetNormalized(),
                                             static_cast<float>(i) * 0.01f),
            {static_cast<float>(i), 0, 0}));
    }
    CommonUtilities::Vector3<float> s, t;
    Quaternion<float> q;
    for (auto _ : state)
    {
        for (const auto& m : matrices)
        {
            Matrix4x4f::Decompose(m, s, q, t);
            benchmark::DoNotOptimize(q);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(matrices.size()));
}
BENCHMARK(BM_Decompose);
}  // namespace
