/*
 * Gathers three floats and builds one vector from them. The first input that cannot be read fails
 * the node, so a missing component is not replaced by 0 and "Vector Out" is not written.
 */
#include "engine/script/SGNode_Vec3Make.h"

SGNode_Vec3Make::SGNode_Vec3Make()
{
    AddDataPin<ScriptTypes::Vector3>("Vector Out", PinDirection::Output);
    AddDataPin<float>("X", PinDirection::Input);
    AddDataPin<float>("Y", PinDirection::Input);
    AddDataPin<float>("Z", PinDirection::Input);
}

void SGNode_Vec3Make::Execute(NodeResult& result, std::int32_t /*entryPinId*/, bool /*resumed*/)
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    if (!ReadPin("X", x) || !ReadPin("Y", y) || !ReadPin("Z", z))
    {
        Fail(result, "Failed to read input data!");
        return;
    }
    WritePin("Vector Out", ScriptTypes::Vector3(x, y, z));
    result = NodeResult{NodeResultKind::Finished, 0};
}
