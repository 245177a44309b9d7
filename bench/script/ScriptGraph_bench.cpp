// The executor's overhead: a chain of 1,000 arithmetic nodes fired as one event, against the same
// additions in a plain loop.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/script/ScriptGraph.h"
#include "engine/script/ScriptGraphEditor.h"
#include "engine/script/ScriptTypeRegistry.h"
#include "engine/script/ScriptValueTypes.h"
#include "engine/script/TestEventNode.h"

namespace
{
constexpr int kChainLength = 1000;

// Result = A + B, then on through "Output". Keeps its pins so a step does no name look-ups.
class BenchAddNode : public ScriptGraphNode
{
public:
    // The reference members bind in declaration order, so the pins are created as Input, Output,
    // A, B, Result. They rely on a pin keeping its address while later ones are added.
    BenchAddNode()
        : input(AddExecPin("Input", PinDirection::Input)),
          output(AddExecPin("Output", PinDirection::Output)),
          a(AddDataPin<float>("A", PinDirection::Input)),
          b(AddDataPin<float>("B", PinDirection::Input)),
          sum(AddDataPin<float>("Result", PinDirection::Output))
    {
    }
    std::string_view GetName() const override { return "Bench Add"; }
    std::string_view GetCategory() const override { return "Bench"; }
    void Execute(NodeResult& result, std::int32_t, bool) override
    {
        float x = 0.0f;
        float y = 0.0f;
        // Both inputs are read before anything is written, so a failed read leaves "Result" as it
        // was.
        if (!ReadPinValue(a, x) || !ReadPinValue(b, y))
        {
            Fail(result, "Bench add could not read");
            return;
        }
        WritePin(sum, x + y);
        // The result names the exec pin to leave by, and its link leads to the next node of the
        // chain.
        result = NodeResult{NodeResultKind::Finished, output.GetId()};
    }

    ScriptGraphPin& input;
    ScriptGraphPin& output;
    ScriptGraphPin& a;
    ScriptGraphPin& b;
    ScriptGraphPin& sum;
};

void RegisterTypes()
{
    // A static initializer runs once per process, however often the benchmark function is called.
    // The value types are registered before nodes with float pins are created.
    static const bool once = []
    {
        ScriptTypeRegistry& registry = ScriptTypeRegistry::Get();
        RegisterScriptValueTypes(registry);
        registry.RegisterNodeType<TestEventNode>("TestEventNode");
        registry.RegisterNodeType<BenchAddNode>("BenchAdd");
        return true;
    }();
    (void)once;
}

void BM_GraphChainOfAdds(benchmark::State& state)
{
    RegisterTypes();
    ScriptGraph graph;
    ScriptGraphEditor editor(graph);
    auto* event = editor.CreateNode<TestEventNode>();
    editor.RegisterEntryPoint(*event, "");
    std::int32_t previousExit = event->GetPinByName("Output").GetId();
    BenchAddNode* previous = nullptr;
    BenchAddNode* last = nullptr;
    for (int i = 0; i < kChainLength; ++i)
    {
        auto* node = editor.CreateNode<BenchAddNode>();
        *node->b.GetValue().As<float>() = 1.0f;
        editor.LinkPins(previousExit, node->input.GetId());
        if (previous != nullptr)
        {
            // Each sum feeds the next A, so with B = 1 node n yields n. The first A has no link
            // and keeps its initial value, which must be 0 for the check below to pass.
            editor.LinkPins(previous->sum.GetId(), node->a.GetId());
        }
        previousExit = node->output.GetId();
        previous = node;
        last = node;
    }
    for (auto _ : state)
    {
        graph.CallEntryPoint("TestEvent", nullptr);
        benchmark::DoNotOptimize(*last->sum.GetValue().As<float>());
    }
    // Each event recomputes the chain from its first node, so the sum stays at 1000 instead of
    // growing. Whole numbers of this size are exact in a float, which makes the exact comparison
    // valid.
    if (*last->sum.GetValue().As<float>() != static_cast<float>(kChainLength))
    {
        state.SkipWithError("the chain computed a wrong sum");
    }
    // The rate divides the steps by the elapsed time and the inversion gives seconds per step:
    // 1000 iterations of 1000 nodes in 0.05 s give 5e-8, or 50 ns.
    state.counters["ns_per_node"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kChainLength,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GraphChainOfAdds)->Iterations(1000)->Unit(benchmark::kMicrosecond);

void BM_PlainLoopOfAdds(benchmark::State& state)
{
    std::vector<float> b(kChainLength, 1.0f);
    for (auto _ : state)
    {
        float value = 0.0f;
        for (int i = 0; i < kChainLength; ++i)
        {
            // Making each partial sum observable keeps the compiler from folding or vectorizing
            // the additions.
            benchmark::DoNotOptimize(value = value + b[static_cast<std::size_t>(i)]);
        }
        benchmark::DoNotOptimize(value);
    }
    state.counters["ns_per_node"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kChainLength,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlainLoopOfAdds)->Iterations(1000)->Unit(benchmark::kMicrosecond);
}  // namespace
