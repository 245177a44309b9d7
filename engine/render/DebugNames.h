#pragma once
#include <string>
#include <string_view>

// A GPU object's debug name: the resource's name and the suffix of the object's kind ("_T2D", "_SRV"...).
inline std::string DebugName(std::string_view name, std::string_view suffix)
{
    std::string text;
    text.reserve(name.size() + suffix.size());
    text.append(name).append(suffix);
    return text;
}
