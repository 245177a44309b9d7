/*
 * Maps the HLSL type name of a material parameter to the C++ type that holds its value, through
 * one fixed table; an unknown name goes to RenderPrecondition before the fallback is returned.
 */
#include "engine/render/HlslType.h"

#include <string>
#include <unordered_map>

#include "engine/core/math/Vector2.h"
#include "engine/core/math/Vector3.h"
#include "engine/core/math/Vector4.h"
#include "engine/render/RenderPrecondition.h"

std::type_index HlslTypeFromName(std::string_view name)
{
    // Built on the first call and only read afterwards. The keys view string literals, which last
    // as long as the program.
    static const std::unordered_map<std::string_view, std::type_index> table = {
        {"float", typeid(float)},
        {"int", typeid(int)},
        {"bool", typeid(bool)},
        {"float2", typeid(CommonUtilities::Vector2<float>)},
        {"float3", typeid(CommonUtilities::Vector3<float>)},
        {"float4", typeid(CommonUtilities::Vector4<float>)},
        {"int2", typeid(CommonUtilities::Vector2<int>)},
        {"int3", typeid(CommonUtilities::Vector3<int>)},
        {"int4", typeid(CommonUtilities::Vector4<int>)},
        {"dword", typeid(unsigned int)},
    };
    const auto found = table.find(name);
    if (found == table.end())
    {
        const std::string what = "the HLSL type \"" + std::string(name) + "\" has no material parameter type";
        RenderPrecondition(false, what.c_str());
        return typeid(void);
    }
    return found->second;
}
