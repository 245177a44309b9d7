/*
 * Stores the sine of an angle in radians, with results very close to zero flattened to exactly
 * zero.
 */
#include "engine/script/SGNode_MathSin.h"

#include <cmath>

SGNode_MathSin::SGNode_MathSin()
{
    AddDataPin<float>("A", PinDirection::Input);
    AddDataPin<float>("Result", PinDirection::Output);
}

void SGNode_MathSin::Execute(NodeResult& result, std::int32_t /*entryPinId*/, bool /*resumed*/)
{
    float a = 0.0f;
    if (!ReadPin("A", a))
    {
        Fail(result, "Failed to read input data!");
        return;
    }
    float value = std::sin(a);
    // The float nearest pi gives about -8.7e-8, inside this band, and so becomes 0.
    if (std::fabs(value) <= 1.1920929e-7f)
    {
        value = 0.0f;  // so that cos 90 and sin 180 degrees are exactly 0
    }
    WritePin("Result", value);
    result = NodeResult{NodeResultKind::Finished, 0};
}
