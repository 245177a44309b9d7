/*
 * Runs a counted loop one pass per entry, with passCount carrying the position between entries.
 * Both bounds are read on every entry, so a changed bound counts from the next pass.
 */
#include "engine/script/SGNode_ForLoop.h"

SGNode_ForLoop::SGNode_ForLoop()
{
    AddExecPin("Input", PinDirection::Input);
    AddExecPin("Loop Body", PinDirection::Output);
    AddDataPin<std::int32_t>("Index", PinDirection::Output);
    AddExecPin("Completed", PinDirection::Output);
    AddDataPin<std::int32_t>("First Index", PinDirection::Input);
    AddDataPin<std::int32_t>("Last Index", PinDirection::Input);
}

void SGNode_ForLoop::Execute(NodeResult& result, std::int32_t /*entryPinId*/, bool /*resumed*/)
{
    std::int32_t first = 0;
    std::int32_t last = 0;
    if (!ReadPin("First Index", first) || !ReadPin("Last Index", last))
    {
        Fail(result, "No index in for loop node");
        return;
    }
    // Added in 64 bits, so the step past a last index of 2147483647 cannot overflow. From 2 to 4
    // the entries give 2, 3, 4, then 5, which completes.
    const std::int64_t index = static_cast<std::int64_t>(passCount) + first;
    if (index > last)
    {
        passCount = 0;
        ExitOnPin(result, "Completed", NodeResultKind::Finished);
        return;
    }
    WritePin("Index", static_cast<std::int32_t>(index));
    ++passCount;
    ExitOnPin(result, "Loop Body", NodeResultKind::InProgress);
}
