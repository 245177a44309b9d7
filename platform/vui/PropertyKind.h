#pragma once
#include <cstdint>
#include <string_view>

namespace Kiv::Vui
{
// The kinds of view-model property. The values are the type keys interface code switches on.
enum class PropertyKind : std::uint16_t
{
    Boolean = 449,
    Number = 442,
    Enum = 432,
    String = 433,
    Trigger = 501,
    ViewModel = 444,
    Image = 587,
    Color = 426,
    List = 441,
};

// The name a file uses for the kind ("boolean", "number", ...).
std::string_view PropertyKindName(PropertyKind kind);
}  // namespace Kiv::Vui
