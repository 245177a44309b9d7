/*
 * The constructor registers the vector types with an Apply instance for each, and Execute hands
 * the input names to the inherited RunVectorOperation.
 */
#include "engine/script/SGNode_VectorDot.h"

SGNode_VectorDot::SGNode_VectorDot()
{
    // Both tables list the same types; another vector type needs an entry in each.
    AllowedTypes = {std::type_index(typeid(ScriptTypes::Vector2)),
                    std::type_index(typeid(ScriptTypes::Vector3)),
                    std::type_index(typeid(ScriptTypes::Vector4))};
    TypeHandlers = {{std::type_index(typeid(ScriptTypes::Vector2)), &Apply<ScriptTypes::Vector2>},
                    {std::type_index(typeid(ScriptTypes::Vector3)), &Apply<ScriptTypes::Vector3>},
                    {std::type_index(typeid(ScriptTypes::Vector4)), &Apply<ScriptTypes::Vector4>}};
    AddWildcard("A", PinDirection::Input);
    AddWildcard("B", PinDirection::Input);
    // A fixed float, since the product is a scalar whatever the input type.
    AddDataPin<float>("Result", PinDirection::Output);
}

void SGNode_VectorDot::Execute(NodeResult& result, std::int32_t /*entryPinId*/, bool /*resumed*/)
{
    RunVectorOperation(result, {"A", "B"}, 1);
}
