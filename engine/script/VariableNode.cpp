/*
 * Connects a node to one graph variable and moves values between that variable and the node's
 * pins. BindVariable has to come first, since Enter fails without a variable. The node stores a
 * plain pointer and does not own the variable, which must therefore outlive the binding.
 */
#include "engine/script/VariableNode.h"

#include <fmt/format.h>

#include <vector>

#include "engine/script/ScriptGraphVariable.h"

VariableNode::VariableNode()
{
    AddFlags(NodeFlags::Variable);
}

void VariableNode::Enter(NodeResult& result, std::int32_t entryPinId, bool resumed)
{
    if (variable == nullptr)
    {
        Fail(result, "The variable node is not bound to a variable");
        return;
    }
    ScriptGraphNode::Enter(result, entryPinId, resumed);
}

void VariableNode::BindVariable(ScriptGraphVariable& bound)
{
    variable = &bound;
    // Ids are collected first so that pins are not retyped and renamed while the pin container is
    // being iterated.
    std::vector<std::int32_t> dataPins;
    for (const auto& [id, pin] : GetPins())
    {
        if (!pin.IsExec())
        {
            dataPins.push_back(id);
        }
    }
    for (std::int32_t id : dataPins)
    {
        ScriptGraphPin& pin = GetPin(id);
        pin.SetValueType(bound.GetType()->type);
        if (pin.IsOutput())
        {
            // A variable named "Health" gives "Get Health". The name is kept so that the pin can
            // later be found by it.
            outputPinName = fmt::format("Get {}", bound.GetName());
            RenamePin(id, outputPinName);
        }
        else
        {
            inputPinName = fmt::format("Set {}", bound.GetName());
            RenamePin(id, inputPinName);
        }
    }
}

bool VariableNode::WriteVariableToPin(std::string_view pinName)
{
    ScriptGraphPin* pin = FindPinByName(pinName);
    return variable != nullptr && pin != nullptr && variable->GetValue().CopyTo(pin->GetValue());
}

void VariableNode::ReadPinIntoVariable(std::string_view pinName)
{
    // Reads from the pin that feeds this input, not from the input pin's own value.
    const ScriptGraphPin* source = GetInputSource(pinName);
    if (variable == nullptr || source == nullptr || !source->GetValue().CopyTo(variable->GetValue()))
    {
        SetErrorMessage("Failed to read pin value!");
    }
}
