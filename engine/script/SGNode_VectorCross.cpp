/*
 * Reads two vectors and writes their cross product, failing before the write if either is
 * unreadable. The order of the inputs matters: swapping them flips the sign.
 */
#include "engine/script/SGNode_VectorCross.h"

SGNode_VectorCross::SGNode_VectorCross()
{
    AddDataPin<ScriptTypes::Vector3>("A", PinDirection::Input);
    AddDataPin<ScriptTypes::Vector3>("B", PinDirection::Input);
    AddDataPin<ScriptTypes::Vector3>("Result", PinDirection::Output);
}

void SGNode_VectorCross::Execute(NodeResult& result, std::int32_t /*entryPinId*/, bool /*resumed*/)
{
    ScriptTypes::Vector3 a;
    ScriptTypes::Vector3 b;
    if (!ReadPin("A", a) || !ReadPin("B", b))
    {
        Fail(result, "Failed to read input data!");
        return;
    }
    // (1, 0, 0) and (0, 1, 0) give (0, 0, 1).
    WritePin("Result",
             ScriptTypes::Vector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x));
    result = NodeResult{NodeResultKind::Finished, 0};
}
