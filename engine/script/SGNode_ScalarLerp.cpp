/*
 * Reads three floats, interpolates them in a static function and writes one float; if an input
 * cannot be read it fails before writing. Lerp deals with NaN and infinite inputs first, so the
 * formulas after them work on finite inputs.
 */
#include "engine/script/SGNode_ScalarLerp.h"

#include <cmath>

SGNode_ScalarLerp::SGNode_ScalarLerp()
{
    AddDataPin<float>("A", PinDirection::Input);
    AddDataPin<float>("B", PinDirection::Input);
    AddDataPin<float>("Alpha", PinDirection::Input);
    AddDataPin<float>("Result", PinDirection::Output);
}

void SGNode_ScalarLerp::Execute(NodeResult& result, std::int32_t /*entryPinId*/, bool /*resumed*/)
{
    float a = 0.0f;
    float b = 0.0f;
    float alpha = 0.0f;
    if (!ReadPin("A", a) || !ReadPin("B", b) || !ReadPin("Alpha", alpha))
    {
        Fail(result, "Failed to read input data!");
        return;
    }
    WritePin("Result", Lerp(a, b, alpha));
    result = NodeResult{NodeResultKind::Finished, 0};
}

float SGNode_ScalarLerp::Lerp(float a, float b, float alpha)
{
    if (std::isnan(a) || std::isnan(b))
    {
        return a + b + alpha;
    }
    if (std::isnan(alpha))
    {
        return alpha;
    }
    if (std::isinf(alpha))
    {
        return (b - a) * alpha;
    }
    if (std::isinf(a) || std::isinf(b))
    {
        if (alpha < 0.0f)
        {
            return a - b;
        }
        if (alpha <= 1.0f)
        {
            return (1.0f - alpha) * a + alpha * b;
        }
        return b - a;
    }
    // With ends of opposite sign b - a could overflow, so each end is weighted separately.
    if ((a <= 0.0f && b >= 0.0f) || (a >= 0.0f && b <= 0.0f))
    {
        return (1.0f - alpha) * a + alpha * b;
    }
    if (alpha == 1.0f)
    {
        return b;
    }
    const float x = std::fma(alpha, b - a, a);
    // Keeps rounding from carrying x across b: A 2, B 4, Alpha 0.5 gives 3 and keeps the smaller
    // of 3 and 4, while Alpha 1.5 gives 5 and keeps the larger.
    if ((alpha > 1.0f) == (b > a))
    {
        return b < x ? x : b;
    }
    return x < b ? x : b;
}
