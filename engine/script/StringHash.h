#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace Kiv::Script
{
// Transparent hash so that maps keyed by std::string can be searched with a string_view without
// building a temporary string.
struct StringHash
{
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept
    {
        return std::hash<std::string_view>{}(text);
    }
};
}  // namespace Kiv::Script
