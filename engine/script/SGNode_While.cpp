/*
 * Implements a loop without looping itself: each entry reads the condition once and picks an exit.
 */
#include "engine/script/SGNode_While.h"

SGNode_While::SGNode_While()
{
    AddExecPin("Loop Body", PinDirection::Output);
    AddExecPin("Completed", PinDirection::Output);
    AddExecPin("Input", PinDirection::Input);
    AddDataPin<bool>("Condition", PinDirection::Input);
}

void SGNode_While::Execute(NodeResult& result, std::int32_t /*entryPinId*/, bool /*resumed*/)
{
    bool condition = false;
    if (!ReadPin("Condition", condition))
    {
        Fail(result, "No bool condition in while loop");
        return;
    }
    if (condition)
    {
        // InProgress keeps this node's frame on the executor's stack, so it is entered again when
        // the body's branch has ended.
        ExitOnPin(result, "Loop Body", NodeResultKind::InProgress);
        return;
    }
    ExitOnPin(result, "Completed", NodeResultKind::Finished);
}
