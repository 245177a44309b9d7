#pragma once
// Small node classes used by the scripting tests, and the one-time registration of the value types.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/script/ScriptGraph.h"
#include "engine/script/ScriptGraphEditor.h"
#include "engine/script/ScriptGraphEventNode.h"
#include "engine/script/ScriptGraphNode.h"
#include "engine/script/ScriptValueTypes.h"

namespace ScriptTest
{
// Registers the public value types and the test nodes once per process.
void RegisterTypes();

// Entry log shared by the nodes of one test.
struct Log
{
    std::vector<std::string> entries;
    std::vector<std::thread::id> threads;
};

// Exec node: "Input" in, "Output" out. Logs "label" (or "label+" when resumed) and behaves as set up.
class StepNode : public ScriptGraphNode
{
public:
    enum class Mode
    {
        Exit,          // Finished through exitPin (default "Output")
        FinishNoPin,   // Finished with id 0
        FinishOnId,    // Finished with rawId
        ProgressOnId,  // InProgress with rawId
        Fail,          // Error with message
        Call,          // Call rawId
        LoopThenExit,  // InProgress on "Output" `loops` times, then Finished on "Done"
        FireEvent,     // fires the entry point `eventName` from inside the run, then exits on "Output"
    };

    StepNode();
    std::string_view GetName() const override { return "Step"; }
    std::string_view GetCategory() const override { return "Test"; }
    void Execute(NodeResult& result, std::int32_t entryPinId, bool resumed) override;

    Log* log = nullptr;
    std::string label;
    Mode mode = Mode::Exit;
    std::string exitPin = "Output";
    std::int32_t rawId = 0;
    std::string message;
    int loops = 0;
    int passes = 0;
    std::string eventName;
};

// Pure node (no exec pins): Result = A + B over floats; fails with "add failed" when failNext is set.
class PureAddNode : public ScriptGraphNode
{
public:
    PureAddNode();
    std::string_view GetName() const override { return "Pure Add"; }
    std::string_view GetCategory() const override { return "Test"; }
    void Execute(NodeResult& result, std::int32_t entryPinId, bool resumed) override;

    bool failNext = false;
    int executions = 0;
};

// Pure node with one "Integer" output "Value".
class IntSourceNode : public ScriptGraphNode
{
public:
    IntSourceNode();
    std::string_view GetName() const override { return "Int Source"; }
    std::string_view GetCategory() const override { return "Test"; }
};

// Exec node that reads its "Value" float input into `read` (logs whether the read worked) and exits.
class FloatSinkNode : public ScriptGraphNode
{
public:
    FloatSinkNode();
    std::string_view GetName() const override { return "Float Sink"; }
    std::string_view GetCategory() const override { return "Test"; }
    void Execute(NodeResult& result, std::int32_t entryPinId, bool resumed) override;

    float read = -1.0f;
    bool readOk = false;
};

// Wildcard inputs "A" (Float or Integer) and "B" (any type), wildcard output "Result"; typing one types
// the others.
class WildcardNode : public ScriptGraphNode
{
public:
    WildcardNode();
    std::string_view GetName() const override { return "Wildcard"; }
    std::string_view GetCategory() const override { return "Test"; }
    void OnPinTypeChanged(ScriptGraphPin& pin) override;
};

// Accepts every kind of dynamic pin; keeps the base renaming.
class DynamicNode : public ScriptGraphNode
{
public:
    DynamicNode();
    std::string_view GetName() const override { return "Dynamic"; }
    std::string_view GetCategory() const override { return "Test"; }
};

// A latent node: a fresh entry keeps its handle and leaves through "Output"; a resumed entry logs the
// resuming thread, leaves through "On Finished" and, when releaseOnResume is set, releases its handle so
// that later resumptions of the same handle do nothing.
class LatentNode : public ScriptGraphNode
{
public:
    LatentNode();
    std::string_view GetName() const override { return "Latent"; }
    std::string_view GetCategory() const override { return "Test"; }
    void Execute(NodeResult& result, std::int32_t entryPinId, bool resumed) override;

    Log* log = nullptr;
    bool releaseOnResume = true;
    std::atomic<std::uint32_t> handle{0};
};

// Event node entered through "TickEvent", named "Ticks", with the data output "Delta Time" (Float).
class TickLikeEvent : public ScriptGraphEventNode
{
public:
    TickLikeEvent();
    std::string_view GetName() const override { return "Ticks"; }
    std::string_view GetEventName() const override { return "TickEvent"; }
};

// Everything a test graph needs: the graph, its editor and helpers to add and link nodes.
struct GraphFixture
{
    GraphFixture() { RegisterTypes(); }

    template <typename T>
    T& Add()
    {
        T* node = editor.CreateNode<T>();
        if (node == nullptr)
        {
            throw std::runtime_error("node type refused");
        }
        return *node;
    }
    std::int32_t Pin(ScriptGraphNode& node, std::string_view name) { return node.GetPinByName(name).GetId(); }
    bool Link(ScriptGraphNode& from, std::string_view out, ScriptGraphNode& to, std::string_view in)
    {
        return editor.LinkPins(Pin(from, out), Pin(to, in));
    }

    ScriptGraph graph;
    ScriptGraphEditor editor{graph};
};
}  // namespace ScriptTest
