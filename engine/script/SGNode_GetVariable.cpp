/*
 * Hands the output pin's name to the inherited WriteVariableToPin and finishes with 0, since the
 * node has no exec pin to leave through.
 */
#include "engine/script/SGNode_GetVariable.h"

SGNode_GetVariable::SGNode_GetVariable()
{
    AddFlags(NodeFlags::NoExecPins);
    AddDataPin("VAR-OUT", std::type_index(typeid(std::nullptr_t)), PinDirection::Output);
}

void SGNode_GetVariable::Execute(NodeResult& result, std::int32_t /*entryPinId*/, bool /*resumed*/)
{
    WriteVariableToPin(GetOutputPinName());
    result = NodeResult{NodeResultKind::Finished, 0};
}
