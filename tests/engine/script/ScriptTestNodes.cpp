/*
 * Bodies of the small graph nodes that tests wire together, plus the registration that makes them
 * known to the type registry. The constructors declare pins and flags, and the Execute bodies
 * refer to those pins by the same string names, so a renamed pin has to change in both places.
 * Each Execute reports its outcome through the NodeResult, while logs, counters and read values
 * stay in public members for a test to inspect after the run.
 */
#include "ScriptTestNodes.h"

#include <mutex>

#include "engine/script/ScriptTypeRegistry.h"
#include "engine/script/TestEventNode.h"

namespace ScriptTest
{
void RegisterTypes()
{
    static std::once_flag once;
    // Every fixture calls this, and RegisterType appends a record even for a known type, so
    // without the flag the registry would grow with each test.
    std::call_once(once,
                   []
                   {
                       ScriptTypeRegistry& registry = ScriptTypeRegistry::Get();
                       // Value types go in before the nodes because ScriptValue_test.cpp expects
                       // them to hold the first positions of the registry.
                       RegisterScriptValueTypes(registry);
                       registry.RegisterNodeType<TestEventNode>("TestEventNode");
                       registry.RegisterNodeType<StepNode>("Test_Step");
                       registry.RegisterNodeType<PureAddNode>("Test_PureAdd");
                       registry.RegisterNodeType<IntSourceNode>("Test_IntSource");
                       registry.RegisterNodeType<FloatSinkNode>("Test_FloatSink");
                       registry.RegisterNodeType<WildcardNode>("Test_Wildcard");
                       registry.RegisterNodeType<DynamicNode>("Test_Dynamic");
                       registry.RegisterNodeType<LatentNode>("Test_Latent");
                       registry.RegisterNodeType<TickLikeEvent>("Test_Ticks");
                   });
}

StepNode::StepNode()
{
    AddExecPin("Input", PinDirection::Input);
    AddExecPin("Output", PinDirection::Output);
    AddExecPin("Done", PinDirection::Output);
    AddDataPin<float>("Data", PinDirection::Output);
}

void StepNode::Execute(NodeResult& result, std::int32_t /*entryPinId*/, bool resumed)
{
    if (log != nullptr)
    {
        // Both vectors grow together, so entries[i] was logged on threads[i]. A node labelled "A"
        // logs "A" on a fresh entry and "A+" on a resumed one.
        log->entries.push_back(resumed ? label + "+" : label);
        log->threads.push_back(std::this_thread::get_id());
    }
    switch (mode)
    {
        case Mode::Exit:
            ExitOnPin(result, exitPin, NodeResultKind::Finished);
            return;
        case Mode::FinishNoPin:
            result = NodeResult{NodeResultKind::Finished, 0};
            return;
        case Mode::FinishOnId:
            // Goes around the lookup by pin name, so a test can report an id that belongs to no
            // pin of this node.
            result = NodeResult{NodeResultKind::Finished, rawId};
            return;
        case Mode::ProgressOnId:
            result = NodeResult{NodeResultKind::InProgress, rawId};
            return;
        case Mode::Fail:
            Fail(result, message);
            return;
        case Mode::Call:
            result = NodeResult{NodeResultKind::Call, rawId};
            return;
        case Mode::LoopThenExit:
            // With loops = 2 the first two entries leave through "Output" and the third through
            // "Done". The counter is not reset here, so a later run goes straight to "Done" unless
            // the test clears passes.
            if (passes < loops)
            {
                ++passes;
                ExitOnPin(result, "Output", NodeResultKind::InProgress);
            }
            else
            {
                ExitOnPin(result, "Done", NodeResultKind::Finished);
            }
            return;
        case Mode::FireEvent:
            // The nested call returns before this node reports its own exit. The node must already
            // belong to a graph.
            GetGraph()->CallEntryPoint(eventName, nullptr);
            ExitOnPin(result, "Output", NodeResultKind::Finished);
            return;
    }
}

PureAddNode::PureAddNode()
{
    AddFlags(NodeFlags::NoExecPins);
    AddDataPin<float>("A", PinDirection::Input);
    AddDataPin<float>("B", PinDirection::Input);
    AddDataPin<float>("Result", PinDirection::Output);
}

void PureAddNode::Execute(NodeResult& result, std::int32_t /*entryPinId*/, bool /*resumed*/)
{
    // Counted before the failure check, so failed runs are included.
    ++executions;
    float a = 0.0f;
    float b = 0.0f;
    // failNext stays set until the test clears it. On any failure "Result" is not written.
    if (failNext || !ReadPin("A", a) || !ReadPin("B", b))
    {
        Fail(result, "add failed");
        return;
    }
    WritePin("Result", a + b);
    result = NodeResult{NodeResultKind::Finished, 0};
}

IntSourceNode::IntSourceNode()
{
    AddFlags(NodeFlags::NoExecPins);
    AddDataPin<std::int32_t>("Value", PinDirection::Output);
}

FloatSinkNode::FloatSinkNode()
{
    AddExecPin("Input", PinDirection::Input);
    AddExecPin("Output", PinDirection::Output);
    AddDataPin<float>("Value", PinDirection::Input);
}

void FloatSinkNode::Execute(NodeResult& result, std::int32_t /*entryPinId*/, bool /*resumed*/)
{
    // The outcome is stored before the failure is reported, so a test can see a refused read even
    // though the run ends in an error.
    readOk = ReadPin("Value", read);
    if (!readOk)
    {
        Fail(result, "sink could not read");
        return;
    }
    ExitOnPin(result, "Output", NodeResultKind::Finished);
}

WildcardNode::WildcardNode()
{
    AddWildcardPin("A", PinDirection::Input, {typeid(float), typeid(std::int32_t)});
    AddWildcardPin("B", PinDirection::Input, {});
    AddWildcardPin("Result", PinDirection::Output, {});
}

void WildcardNode::OnPinTypeChanged(ScriptGraphPin& changed)
{
    for (auto& [id, pin] : GetPins())
    {
        // Skips fixed pins, the pin that changed and pins that already have the type. The last
        // condition also ends the recursion should SetValueType report back to this method.
        if (pin.IsWildcard() && id != changed.GetId() && pin.GetValueType() != changed.GetValueType())
        {
            pin.SetValueType(changed.GetValueType()->type);
        }
    }
}

DynamicNode::DynamicNode()
{
    AddFlags(NodeFlags::DynamicDataInputs | NodeFlags::DynamicDataOutputs | NodeFlags::DynamicExecInputs |
             NodeFlags::DynamicExecOutputs);
    AddExecPin("Input", PinDirection::Input);
    AddDataPin<float>("Static", PinDirection::Input);
}

TickLikeEvent::TickLikeEvent() : ScriptGraphEventNode(true)
{
    AddDataPin<float>("Delta Time", PinDirection::Output);
}

LatentNode::LatentNode()
{
    AddFlags(NodeFlags::Latent);
    AddExecPin("Input", PinDirection::Input);
    AddExecPin("Output", PinDirection::Output);
    AddExecPin("On Finished", PinDirection::Output);
}

void LatentNode::Execute(NodeResult& result, std::int32_t /*entryPinId*/, bool resumed)
{
    if (!resumed)
    {
        // Kept in an atomic so that a test can read the handle from another thread and resume the
        // node with it.
        handle = GetLatentHandle();
        ExitOnPin(result, "Output", NodeResultKind::Finished);
        return;
    }
    if (log != nullptr)
    {
        log->entries.push_back("resumed");
        log->threads.push_back(std::this_thread::get_id());
    }
    if (releaseOnResume)
    {
        GetGraph()->ReleaseLatentHandle(GetLatentHandle());
    }
    ExitOnPin(result, "On Finished", NodeResultKind::Finished);
}
}  // namespace ScriptTest
