/*
 * Stores the larger of two floats, failing before any write if either input is unreadable.
 */
#include "engine/script/SGNode_MathMax.h"

SGNode_MathMax::SGNode_MathMax()
{
    AddDataPin<float>("A", PinDirection::Input);
    AddDataPin<float>("B", PinDirection::Input);
    AddDataPin<float>("Result", PinDirection::Output);
}

void SGNode_MathMax::Execute(NodeResult& result, std::int32_t /*entryPinId*/, bool /*resumed*/)
{
    float a = 0.0f;
    float b = 0.0f;
    if (!ReadPin("A", a) || !ReadPin("B", b))
    {
        Fail(result, "Failed to read input data!");
        return;
    }
    // A NaN makes the comparison false: in A it yields B, in B it is passed on.
    const float value = a > b ? a : b;
    WritePin("Result", value);
    result = NodeResult{NodeResultKind::Finished, 0};
}
