/*
 * Builds entry nodes with an optional "Output" exec pin; Execute leaves through it, throwing when
 * it is absent.
 */
#include "engine/script/ScriptGraphEventNode.h"

ScriptGraphEventNode::ScriptGraphEventNode(bool withOutput)
{
    if (withOutput)
    {
        AddExecPin("Output", PinDirection::Output);
    }
}

void ScriptGraphEventNode::Execute(NodeResult& result, std::int32_t /*entryPinId*/, bool /*resumed*/)
{
    ExitOnPin(result, "Output", NodeResultKind::Finished);
}
