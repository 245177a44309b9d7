#include "engine/script/SGNode_PrintString.h"

#include "engine/core/Logging.h"

SGNode_PrintString::SGNode_PrintString()
{
    AddExecPin("Input", PinDirection::Input);
    AddExecPin("Output", PinDirection::Output);
    AddDataPin<ScriptTypes::String>("String", PinDirection::Input);
}

void SGNode_PrintString::Execute(NodeResult& result, std::int32_t /*entryPinId*/, bool /*resumed*/)
{
    ScriptTypes::String text;
    if (!ReadPin("String", text))
    {
        Fail(result, "Could not read input!");
        return;
    }
    // The text ends at its first NUL, as a C string would.
    const std::string_view message(text.c_str());
    KIV_LOG_DEBUG("{}", message);
    ExitOnPin(result, "Output", NodeResultKind::Finished);
}
