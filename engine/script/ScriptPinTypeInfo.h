#pragma once
#include <array>
#include <string>
#include <string_view>
#include <typeindex>

class ScriptValue;

// Display record of one value type: colour (red, green, blue, alpha, each 0 to 255), a flag and the
// optional inspector widget that edits a value of the type.
struct ScriptPinTypeInfo
{
    using InspectFn = bool (*)(std::string_view pinName, ScriptValue& value);

    std::type_index type;
    std::string name;
    std::array<float, 4> colour{};
    bool flag = false;
    InspectFn Inspect = nullptr;
};
