#pragma once
#include <string>
#include <string_view>

#include "engine/script/ScriptGraphNode.h"

class ScriptGraphVariable;

// Base of the nodes that read or write one graph variable. Binding gives the node's data pins the
// variable's type and names them "Get {name}" (outputs) and "Set {name}" (inputs).
class VariableNode : public ScriptGraphNode
{
public:
    VariableNode();

    std::string_view GetCategory() const override { return "Variables"; }
    std::int32_t GetNodeKind() const override { return 2; }
    // An unbound node cannot run: it fails instead of touching a variable it does not have.
    void Enter(NodeResult& result, std::int32_t entryPinId, bool resumed) override;

    void BindVariable(ScriptGraphVariable& variable);
    ScriptGraphVariable* GetVariable() const { return variable; }
    // Copies the variable's current value into the named pin; false when there is no such pin or it has
    // another type.
    bool WriteVariableToPin(std::string_view pinName);
    // Copies the value feeding the named pin into the variable; on failure the variable is unchanged and
    // the error message is "Failed to read pin value!".
    void ReadPinIntoVariable(std::string_view pinName);

    const std::string& GetOutputPinName() const { return outputPinName; }
    const std::string& GetInputPinName() const { return inputPinName; }

private:
    ScriptGraphVariable* variable = nullptr;
    std::string outputPinName;
    std::string inputPinName;
};
