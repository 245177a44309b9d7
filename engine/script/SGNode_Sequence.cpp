/*
 * Holds the ids of the exec outputs in order and a cursor to the next one; an entry takes one
 * output and moves the cursor on. The pin callbacks keep the list and the "This n" names in step
 * as pins come and go.
 */
#include "engine/script/SGNode_Sequence.h"

#include <fmt/format.h>

#include <algorithm>

SGNode_Sequence::SGNode_Sequence()
{
    AddFlags(NodeFlags::DynamicExecOutputs | NodeFlags::OrderedOutputs);
    AddExecPin("Input", PinDirection::Input);
    AddDynamicExecPin("This 0", PinDirection::Output);
}

void SGNode_Sequence::Execute(NodeResult& result, std::int32_t /*entryPinId*/, bool /*resumed*/)
{
    if (outputs.empty())
    {
        Fail(result, "Sequence has no outputs");
        return;
    }
    // Removing pins can leave the cursor past the end: with three outputs and the cursor at 2,
    // losing one makes it restart at 0.
    if (nextOutput < 0 || static_cast<std::size_t>(nextOutput) >= outputs.size())
    {
        nextOutput = 0;
    }
    const ScriptGraphPin& output = GetPin(outputs[static_cast<std::size_t>(nextOutput)]);
    // Moved before the edge check, so after failing on an unconnected output the next entry tries
    // the following one.
    ++nextOutput;
    if (static_cast<std::size_t>(nextOutput) >= outputs.size())
    {
        nextOutput = 0;
    }
    if (!output.HasEdges())
    {
        Fail(result, fmt::format("Pin {} is not connected", output.GetName()));
        return;
    }
    result = NodeResult{NodeResultKind::Finished, output.GetId()};
}

void SGNode_Sequence::OnDynamicPinAdded(ScriptGraphPin& pin)
{
    if (!pin.IsExec() || !pin.IsOutput())
    {
        return;
    }
    RenamePin(pin.GetId(), fmt::format("This {}", outputs.size()));
    outputs.push_back(pin.GetId());
}

void SGNode_Sequence::OnDynamicPinRemoved(ScriptGraphPin& pin)
{
    std::erase(outputs, pin.GetId());
    for (std::size_t i = 0; i < outputs.size(); ++i)
    {
        RenamePin(outputs[i], fmt::format("This {}", i));
    }
}
