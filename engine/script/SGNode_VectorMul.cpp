/*
 * Sets up a node that takes two vectors and gives one. The three wildcard pins accept the types in
 * AllowedTypes, and TypeHandlers holds an Apply instance for each of them, so a type added to one
 * table needs its entry in the other.
 */
#include "engine/script/SGNode_VectorMul.h"

SGNode_VectorMul::SGNode_VectorMul()
{
    AllowedTypes = {std::type_index(typeid(ScriptTypes::Vector2)),
                    std::type_index(typeid(ScriptTypes::Vector3)),
                    std::type_index(typeid(ScriptTypes::Vector4))};
    TypeHandlers = {{std::type_index(typeid(ScriptTypes::Vector2)), &Apply<ScriptTypes::Vector2>},
                    {std::type_index(typeid(ScriptTypes::Vector3)), &Apply<ScriptTypes::Vector3>},
                    {std::type_index(typeid(ScriptTypes::Vector4)), &Apply<ScriptTypes::Vector4>}};
    AddWildcard("A", PinDirection::Input);
    AddWildcard("B", PinDirection::Input);
    AddWildcard("Result", PinDirection::Output);
}

void SGNode_VectorMul::Execute(NodeResult& result, std::int32_t /*entryPinId*/, bool /*resumed*/)
{
    RunVectorOperation(result, {"A", "B", "Result"}, 3);
}
