/*
 * Stores first and shows second, so that the output carries the value just stored.
 */
#include "engine/script/SGNode_SetVariable.h"

SGNode_SetVariable::SGNode_SetVariable()
{
    AddExecPin("Input", PinDirection::Input);
    AddExecPin("Output", PinDirection::Output);
    // Execute finds the two data pins through the inherited name getters, not through these
    // literals.
    AddDataPin("VAR-IN", std::type_index(typeid(std::nullptr_t)), PinDirection::Input);
    AddDataPin("VAR-OUT", std::type_index(typeid(std::nullptr_t)), PinDirection::Output);
}

void SGNode_SetVariable::Execute(NodeResult& result, std::int32_t /*entryPinId*/, bool /*resumed*/)
{
    ReadPinIntoVariable(GetInputPinName());
    WriteVariableToPin(GetOutputPinName());
    ExitOnPin(result, "Output", NodeResultKind::Finished);
}
