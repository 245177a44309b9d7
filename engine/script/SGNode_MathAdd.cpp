/*
 * Sets up addition over two number types, each mapped to its own AddTyped instance; Execute leaves
 * the run to the inherited RunArithmetic.
 */
#include "engine/script/SGNode_MathAdd.h"

#include <cstdint>

SGNode_MathAdd::SGNode_MathAdd()
{
    AllowedTypes = {std::type_index(typeid(float)), std::type_index(typeid(std::int32_t))};
    // The keys must match AllowedTypes, so each accepted type has a handler.
    TypeHandlers = {{std::type_index(typeid(float)), &AddTyped<float>},
                    {std::type_index(typeid(std::int32_t)), &AddTyped<std::int32_t>}};
    AddWildcard("A", PinDirection::Input);
    AddWildcard("B", PinDirection::Input);
    AddWildcard("Result", PinDirection::Output);
}

void SGNode_MathAdd::Execute(NodeResult& result, std::int32_t /*entryPinId*/, bool /*resumed*/)
{
    RunArithmetic(result);
}
