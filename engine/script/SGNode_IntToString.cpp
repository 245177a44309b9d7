/*
 * Turns a 32-bit integer into text through fmt, with a minus sign where needed and no digit
 * grouping: -1234567 gives "-1234567". A failed read or a failed write each fails the node.
 */
#include "engine/script/SGNode_IntToString.h"

#include <fmt/format.h>

SGNode_IntToString::SGNode_IntToString()
{
    AddDataPin<std::int32_t>("Int", PinDirection::Input);
    AddDataPin<ScriptTypes::String>("String", PinDirection::Output);
}

void SGNode_IntToString::Execute(NodeResult& result, std::int32_t /*entryPinId*/, bool /*resumed*/)
{
    std::int32_t value{};
    if (!ReadPin("Int", value))
    {
        Fail(result, "Could not read value!");
        return;
    }
    if (!WritePin("String", fmt::format("{}", value)))
    {
        Fail(result, "Could not set result!");
        return;
    }
    result = NodeResult{NodeResultKind::Finished, 0};
}
