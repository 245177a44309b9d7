/*
 * Checks the handle before the condition, so "Condition" matters only when there is a handle to
 * release. A false condition releases it through the graph; a true one leaves it in place.
 */
#include "engine/script/SGNode_UnregisterHandle.h"

#include "engine/script/ScriptGraph.h"
#include "engine/script/ScriptValueTypes.h"

SGNode_UnregisterHandle::SGNode_UnregisterHandle()
{
    AddExecPin("Input", PinDirection::Input);
    AddExecPin("Output", PinDirection::Output);
    AddDataPin<ScriptTypes::LatentHandle>("Handle", PinDirection::Input);
    AddDataPin<bool>("Condition", PinDirection::Input);
}

void SGNode_UnregisterHandle::Execute(NodeResult& result, std::int32_t /*entryPinId*/, bool /*resumed*/)
{
    ScriptTypes::LatentHandle handle;
    // An unreadable or zero handle is no failure: there is nothing to release, so the flow goes
    // on.
    if (!ReadPin("Handle", handle) || handle.handle == 0)
    {
        ExitOnPin(result, "Output", NodeResultKind::Finished);
        return;
    }
    bool condition = false;
    if (!ReadPin("Condition", condition))
    {
        Fail(result, "Missing Condition in Unregister Handle");
        return;
    }
    if (!condition && GetGraph() != nullptr)
    {
        GetGraph()->ReleaseLatentHandle(handle.handle);
    }
    ExitOnPin(result, "Output", NodeResultKind::Finished);
}
