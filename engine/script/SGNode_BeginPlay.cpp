/*
 * Writes one line of text, taken from the event arguments, to standard output and then lets the
 * graph go on through the exec output.
 */
#include "engine/script/SGNode_BeginPlay.h"

#include <cstdio>
#include <string>

SGNode_BeginPlay::SGNode_BeginPlay() : ScriptGraphEventNode(false)
{
    AddExecPin("Output", PinDirection::Output);
    AddDataPin<bool>("Active", PinDirection::Output);
}

void SGNode_BeginPlay::Execute(NodeResult& result, std::int32_t /*entryPinId*/, bool /*resumed*/)
{
    std::string line;
    if (const auto it = GetArgs().find("BeginPlayMessage"); it != GetArgs().end())
    {
        // An argument that is absent or holds another type leaves the line empty.
        if (const auto* message = it->second.As<std::string>())
        {
            line = *message;
        }
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
    WritePin("Active", true);
    ExitOnPin(result, "Output", NodeResultKind::Finished);
}
