/*
 * Divides two floats and reports through a second output whether the quotient is valid, so a graph
 * can test it.
 */
#include "engine/script/SGNode_MathDiv.h"

#include <cmath>

SGNode_MathDiv::SGNode_MathDiv()
{
    AddDataPin<float>("A", PinDirection::Input);
    AddDataPin<float>("B", PinDirection::Input);
    AddDataPin<float>("Result", PinDirection::Output);
    AddDataPin<bool>("Success", PinDirection::Output);
}

void SGNode_MathDiv::Execute(NodeResult& result, std::int32_t /*entryPinId*/, bool /*resumed*/)
{
    float a = 0.0f;
    float b = 0.0f;
    if (!ReadPin("A", a) || !ReadPin("B", b))
    {
        WritePin("Success", false);
        Fail(result, "Failed to read input data!");
        return;
    }
    // Compares the magnitude, so tiny divisors of either sign are refused as well: 1e-8 fails,
    // while 0.001 divides.
    if (std::fabs(b) <= 1e-7f)
    {
        // Stored before failing, so no earlier quotient stays on the pin.
        WritePin("Result", 0.0f);
        WritePin("Success", false);
        Fail(result, "Division with zero is not allowed!");
        return;
    }
    WritePin("Result", a / b);
    WritePin("Success", true);
    result = NodeResult{NodeResultKind::Finished, 0};
}
