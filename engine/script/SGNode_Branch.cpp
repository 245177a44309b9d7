/*
 * Sends execution to one of two exec outputs by a boolean that is read again on each entry.
 */
#include "engine/script/SGNode_Branch.h"

SGNode_Branch::SGNode_Branch()
{
    AddExecPin("True", PinDirection::Output);
    AddExecPin("False", PinDirection::Output);
    AddExecPin("Input", PinDirection::Input);
    AddDataPin<bool>("Condition", PinDirection::Input);
}

void SGNode_Branch::Execute(NodeResult& result, std::int32_t /*entryPinId*/, bool /*resumed*/)
{
    bool condition = false;
    // An unreadable condition fails the node and does not count as false.
    if (!ReadPin("Condition", condition))
    {
        Fail(result, "No condition in branch");
        return;
    }
    ExitOnPin(result, condition ? "True" : "False", NodeResultKind::Finished);
}
