/*
 * Sets up a node that scales a vector by one number. A and Result are wildcards over the three
 * vector types, whereas B is a fixed float pin.
 */
#include "engine/script/SGNode_VectorMulScalar.h"

SGNode_VectorMulScalar::SGNode_VectorMulScalar()
{
    AllowedTypes = {std::type_index(typeid(ScriptTypes::Vector2)),
                    std::type_index(typeid(ScriptTypes::Vector3)),
                    std::type_index(typeid(ScriptTypes::Vector4))};
    TypeHandlers = {{std::type_index(typeid(ScriptTypes::Vector2)), &Apply<ScriptTypes::Vector2>},
                    {std::type_index(typeid(ScriptTypes::Vector3)), &Apply<ScriptTypes::Vector3>},
                    {std::type_index(typeid(ScriptTypes::Vector4)), &Apply<ScriptTypes::Vector4>}};
    AddWildcard("A", PinDirection::Input);
    AddDataPin<float>("B", PinDirection::Input);
    AddWildcard("Result", PinDirection::Output);
}

void SGNode_VectorMulScalar::Execute(NodeResult& result, std::int32_t /*entryPinId*/, bool /*resumed*/)
{
    // B is not named here because its type does not vary; Apply reads it itself.
    RunVectorOperation(result, {"A", "Result"}, 2);
}
