/*
 * Reads one vector and writes its components to three separate float outputs. The read comes first
 * and its failure ends the run, so none of the outputs is written without a vector.
 */
#include "engine/script/SGNode_Vec3Break.h"

SGNode_Vec3Break::SGNode_Vec3Break()
{
    AddDataPin<ScriptTypes::Vector3>("Value", PinDirection::Input);
    AddDataPin<float>("X", PinDirection::Output);
    AddDataPin<float>("Y", PinDirection::Output);
    AddDataPin<float>("Z", PinDirection::Output);
}

void SGNode_Vec3Break::Execute(NodeResult& result, std::int32_t /*entryPinId*/, bool /*resumed*/)
{
    ScriptTypes::Vector3 value;
    if (!ReadPin("Value", value))
    {
        Fail(result, "Failed to read input data!");
        return;
    }
    WritePin("X", value.x);
    WritePin("Y", value.y);
    WritePin("Z", value.z);
    result = NodeResult{NodeResultKind::Finished, 0};
}
