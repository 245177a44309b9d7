/*
 * A pass-through step of the flow: entering by "Input" leaves by "Output", and no data is touched.
 */
#include "engine/script/SGNode_RedirectNode.h"

SGNode_RedirectNode::SGNode_RedirectNode()
{
    AddExecPin("Input", PinDirection::Input);
    AddExecPin("Output", PinDirection::Output);
}

void SGNode_RedirectNode::Execute(NodeResult& result, std::int32_t /*entryPinId*/, bool /*resumed*/)
{
    ExitOnPin(result, "Output", NodeResultKind::Finished);
}
