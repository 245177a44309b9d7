/*
 * Uses the integer input as an index into an ordered list of exec output ids and leaves through
 * the pin found there. There is no default case: an unreadable, out-of-range or unconnected choice
 * fails the node. The pin callbacks maintain the list and its names.
 */
#include "engine/script/SGNode_SwitchCase.h"

#include <fmt/format.h>

#include <algorithm>

SGNode_SwitchCase::SGNode_SwitchCase()
{
    AddFlags(NodeFlags::DynamicExecOutputs | NodeFlags::OrderedOutputs);
    AddExecPin("Input", PinDirection::Input);
    AddDynamicExecPin("Case 0", PinDirection::Output);
    AddDataPin<std::int32_t>("Case In", PinDirection::Input);
}

void SGNode_SwitchCase::Execute(NodeResult& result, std::int32_t /*entryPinId*/, bool /*resumed*/)
{
    std::int32_t caseIn = 0;
    if (!ReadPin("Case In", caseIn))
    {
        Fail(result, "There is no Case input in Switch Case node");
        return;
    }
    // With two outputs, 0 and 1 pass, while -1 and 2 fail.
    if (caseIn < 0 || static_cast<std::size_t>(caseIn) >= outputs.size())
    {
        Fail(result, "The Case input is bigger then This output");
        return;
    }
    const ScriptGraphPin& output = GetPin(outputs[static_cast<std::size_t>(caseIn)]);
    if (!output.HasEdges())
    {
        Fail(result, fmt::format("Pin {} is not connected in Switch Case", output.GetName()));
        return;
    }
    result = NodeResult{NodeResultKind::Finished, output.GetId()};
}

void SGNode_SwitchCase::OnDynamicPinAdded(ScriptGraphPin& pin)
{
    if (!pin.IsExec() || !pin.IsOutput())
    {
        return;
    }
    RenamePin(pin.GetId(), fmt::format("Case {}", outputs.size()));
    outputs.push_back(pin.GetId());
}

void SGNode_SwitchCase::OnDynamicPinRemoved(ScriptGraphPin& pin)
{
    std::erase(outputs, pin.GetId());
    // Closes the gap in the names: when "Case 1" of three goes, "Case 2" becomes "Case 1",
    // matching the index that now selects it.
    for (std::size_t i = 0; i < outputs.size(); ++i)
    {
        RenamePin(outputs[i], fmt::format("Case {}", i));
    }
}
