#pragma once
#include <string_view>
#include <typeindex>

// The value type of a material parameter from its HLSL type name: "float" float, "int" int, "bool" bool,
// "float2".."float4" CommonUtilities::Vector2..4<float>, "int2".."int4" CommonUtilities::Vector2..4<int>,
// "dword" unsigned int. Names match exactly (case-sensitive). Any other name is a caller error: it is
// logged and gives typeid(void).
std::type_index HlslTypeFromName(std::string_view name);
