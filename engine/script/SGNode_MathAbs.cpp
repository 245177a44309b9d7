/*
 * Reads one float and stores its magnitude, so -2.5 gives 2.5. If the read fails, the node fails
 * before anything is written to "Result".
 */
#include "engine/script/SGNode_MathAbs.h"

#include <cmath>

SGNode_MathAbs::SGNode_MathAbs()
{
    AddDataPin<float>("A", PinDirection::Input);
    AddDataPin<float>("Result", PinDirection::Output);
}

void SGNode_MathAbs::Execute(NodeResult& result, std::int32_t /*entryPinId*/, bool /*resumed*/)
{
    float a = 0.0f;
    if (!ReadPin("A", a))
    {
        Fail(result, "Failed to read input data!");
        return;
    }
    const float value = std::fabs(a);
    WritePin("Result", value);
    result = NodeResult{NodeResultKind::Finished, 0};
}
