/*
 * Sets up multiplication over two number types, each mapped to its own MulTyped instance; Execute
 * leaves the run to the inherited RunArithmetic.
 */
#include "engine/script/SGNode_MathMul.h"

#include <cstdint>

SGNode_MathMul::SGNode_MathMul()
{
    AllowedTypes = {std::type_index(typeid(float)), std::type_index(typeid(std::int32_t))};
    // The keys must match AllowedTypes, so each accepted type has a handler.
    TypeHandlers = {{std::type_index(typeid(float)), &MulTyped<float>},
                    {std::type_index(typeid(std::int32_t)), &MulTyped<std::int32_t>}};
    AddWildcard("A", PinDirection::Input);
    AddWildcard("B", PinDirection::Input);
    AddWildcard("Result", PinDirection::Output);
}

void SGNode_MathMul::Execute(NodeResult& result, std::int32_t /*entryPinId*/, bool /*resumed*/)
{
    RunArithmetic(result);
}
