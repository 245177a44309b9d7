#include "engine/script/SGNode_ClearConsole.h"

#include <cstdio>

SGNode_ClearConsole::SGNode_ClearConsole()
{
    AddExecPin("Input", PinDirection::Input);
    AddExecPin("Output", PinDirection::Output);
}

void SGNode_ClearConsole::Execute(NodeResult& result, std::int32_t /*entryPinId*/, bool /*resumed*/)
{
    // Erase the screen and home the cursor; a terminal that ignores the sequence is left as it was.
    std::fputs("\x1b[2J\x1b[H", stdout);
    std::fflush(stdout);
    ExitOnPin(result, "Output", NodeResultKind::Finished);
}
