#pragma once
#include <cstddef>
#include <string_view>

// Annotation texts travel to graphics debuggers as UTF-16: a marker holds at most 255 units.
constexpr std::size_t MaxMarkerUnits = 255;

// The number of UTF-16 units the UTF-8 text converts to; each invalid byte counts as one replacement
// character.
std::size_t Utf16Length(std::string_view utf8);

// The text up to its first zero byte, as a C string would be read.
std::string_view UpToTerminator(std::string_view text);
