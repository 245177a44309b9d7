/*
 * Blends two vectors of one type, with two, three or four components. The constructor registers
 * one Apply instance per vector type, and Execute reads and clamps the blend factor once, so that
 * Apply can use it without a range check of its own.
 */
#include "engine/script/SGNode_VectorLerp.h"

SGNode_VectorLerp::SGNode_VectorLerp()
{
    AllowedTypes = {std::type_index(typeid(ScriptTypes::Vector2)),
                    std::type_index(typeid(ScriptTypes::Vector3)),
                    std::type_index(typeid(ScriptTypes::Vector4))};
    TypeHandlers = {{std::type_index(typeid(ScriptTypes::Vector2)), &Apply<ScriptTypes::Vector2>},
                    {std::type_index(typeid(ScriptTypes::Vector3)), &Apply<ScriptTypes::Vector3>},
                    {std::type_index(typeid(ScriptTypes::Vector4)), &Apply<ScriptTypes::Vector4>}};
    AddWildcard("A", PinDirection::Input);
    AddWildcard("B", PinDirection::Input);
    AddDataPin<float>("Alpha", PinDirection::Input);
    AddWildcard("Result", PinDirection::Output);
}

void SGNode_VectorLerp::Execute(NodeResult& result, std::int32_t /*entryPinId*/, bool /*resumed*/)
{
    float alpha = 0.0f;
    if (!ReadPin("Alpha", alpha))
    {
        Fail(result, "Failed To Get Alpha Value");
        return;
    }
    // A NaN stays NaN: only ordered comparisons clamp.
    const float t = alpha < 0.0f ? 0.0f : (alpha > 1.0f ? 1.0f : alpha);
    // An Alpha of 1.5 is passed on as 1 and one of -0.5 as 0, so neither extrapolates beyond A or
    // B.
    RunVectorOperation(result, {"A", "B", "Result"}, 3, t);
}
