/*
 * Sets up a comparison whose two inputs accept several types and whose result is a boolean. The
 * constructor pairs each accepted type with its Compare instance, and Execute leaves the run to
 * the inherited RunComparison.
 */
#include "engine/script/SGNode_LessThen.h"

#include <cstdint>

SGNode_LessThen::SGNode_LessThen()
{
    AddFlags(NodeFlags::NoExecPins);
    AllowedTypes = {std::type_index(typeid(ScriptTypes::Vector3)),
                    std::type_index(typeid(ScriptTypes::Vector4)), std::type_index(typeid(float)),
                    std::type_index(typeid(std::int32_t)), std::type_index(typeid(bool))};
    // Covers the same five types as AllowedTypes; keep both lists in step, so that each type
    // accepted has a handler.
    TypeHandlers = {{std::type_index(typeid(float)), &Compare<float>},
                    {std::type_index(typeid(std::int32_t)), &Compare<std::int32_t>},
                    {std::type_index(typeid(bool)), &Compare<bool>},
                    {std::type_index(typeid(ScriptTypes::Vector3)), &Compare<ScriptTypes::Vector3>},
                    {std::type_index(typeid(ScriptTypes::Vector4)), &Compare<ScriptTypes::Vector4>}};
    AddWildcard("A", PinDirection::Input);
    AddWildcard("B", PinDirection::Input);
    AddDataPin<bool>("Result", PinDirection::Output);
}

void SGNode_LessThen::Execute(NodeResult& result, std::int32_t /*entryPinId*/, bool /*resumed*/)
{
    RunComparison(result);
}
