/*
 * Turns two float inputs into the angle of the point they describe and stores it in radians.
 */
#include "engine/script/SGNode_MathAtan2.h"

#include <cmath>

SGNode_MathAtan2::SGNode_MathAtan2()
{
    AddDataPin<float>("X", PinDirection::Input);
    AddDataPin<float>("Y", PinDirection::Input);
    AddDataPin<float>("Result", PinDirection::Output);
}

void SGNode_MathAtan2::Execute(NodeResult& result, std::int32_t /*entryPinId*/, bool /*resumed*/)
{
    float x = 0.0f;
    float y = 0.0f;
    if (!ReadPin("Y", y) || !ReadPin("X", x))
    {
        Fail(result, "Failed to read input data!");
        return;
    }
    // Y goes first: X = 0 and Y = 1 give about 1.5708, a quarter turn.
    const float value = std::atan2(y, x);
    WritePin("Result", value);
    result = NodeResult{NodeResultKind::Finished, 0};
}
