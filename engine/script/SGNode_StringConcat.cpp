/*
 * Appends B to a local copy of A and writes the copy out. Both reads must succeed first; otherwise
 * the node fails and "Result" is not written.
 */
#include "engine/script/SGNode_StringConcat.h"

SGNode_StringConcat::SGNode_StringConcat()
{
    AddDataPin<ScriptTypes::String>("A", PinDirection::Input);
    AddDataPin<ScriptTypes::String>("B", PinDirection::Input);
    AddDataPin<ScriptTypes::String>("Result", PinDirection::Output);
}

void SGNode_StringConcat::Execute(NodeResult& result, std::int32_t /*entryPinId*/, bool /*resumed*/)
{
    ScriptTypes::String a;
    ScriptTypes::String b;
    if (!ReadPin("A", a) || !ReadPin("B", b))
    {
        Fail(result, "Failed to read input data!");
        return;
    }
    a += b;
    WritePin("Result", a);
    result = NodeResult{NodeResultKind::Finished, 0};
}
