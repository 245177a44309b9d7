/*
 * Sets up a node that turns a vector of two, three or four components into text. Only the input is
 * a wildcard; the output has the same string type whichever handler is used.
 */
#include "engine/script/SGNode_VectorToString.h"

SGNode_VectorToString::SGNode_VectorToString()
{
    AddFlags(NodeFlags::DynamicDataInputs);
    AllowedTypes = {std::type_index(typeid(ScriptTypes::Vector2)),
                    std::type_index(typeid(ScriptTypes::Vector3)),
                    std::type_index(typeid(ScriptTypes::Vector4))};
    TypeHandlers = {{std::type_index(typeid(ScriptTypes::Vector2)), &Apply<ScriptTypes::Vector2>},
                    {std::type_index(typeid(ScriptTypes::Vector3)), &Apply<ScriptTypes::Vector3>},
                    {std::type_index(typeid(ScriptTypes::Vector4)), &Apply<ScriptTypes::Vector4>}};
    AddWildcard("A", PinDirection::Input);
    AddDataPin<ScriptTypes::String>("String", PinDirection::Output);
}

void SGNode_VectorToString::Execute(NodeResult& result, std::int32_t /*entryPinId*/, bool /*resumed*/)
{
    // The count is 1 although two pins are named, since "String" is no wildcard.
    RunVectorOperation(result, {"A", "String"}, 1);
}
