// One manager tick over the graphs of a level: 100 actors running the rotating-platform sample script
// (a "TickEvent" through 16 nodes: variables, wildcard math, trigonometry, vectors and an actor move).
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "BenchScriptTypes.h"
#include "engine/assets/AssetRoots.h"
#include "engine/script/NodeScriptComponent.h"
#include "engine/script/ScriptGraph.h"
#include "engine/script/ScriptGraphEditor.h"
#include "engine/world/Actor.h"

namespace
{
constexpr int kGraphs = 100;

void BM_ManagerTickOf100Graphs(benchmark::State& state)
{
    RegisterBenchScriptTypes();
    std::ifstream file(std::string(KIV_ASSET_DIR) + "/Scripts/RotatingPlatform.data", std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                          std::istreambuf_iterator<char>());
    if (bytes.empty())
    {
        state.SkipWithError("the compiled sample script is missing");
        return;
    }
    Kiv::NodeScriptManager manager;
    std::vector<std::unique_ptr<Actor>> actors;
    for (int i = 0; i < kGraphs; ++i)
    {
        auto& actor = *actors.emplace_back(std::make_unique<Actor>());
        actor.transform.SetPosition({static_cast<float>(i) * 10.0f, 0.0f, 0.0f});
        auto* component = actor.AddComponent<NodeScriptComponent>();
        component->GetEditor()->LoadGraph(bytes);
        manager.Register(component);
    }
    manager.Tick(0.016f);  // "BeginPlay" (each prints one empty line) before the timed ticks
    for (auto _ : state)
    {
        manager.Tick(0.016f);
    }
    benchmark::DoNotOptimize(actors.front()->transform.GetPosition());
    state.counters["graphs"] = kGraphs;
    manager.Clear();
}
BENCHMARK(BM_ManagerTickOf100Graphs)->Unit(benchmark::kMicrosecond);
}  // namespace
