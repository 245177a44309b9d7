#pragma once
// Counting a text in part of a log, for tests that check how often something was named.
#include <cstddef>
#include <string>

namespace KivTest
{
// The number of times the text occurs in the part of the log from `from` to `to`.
inline std::size_t Occurrences(const std::string& log, const std::string& text, std::size_t from,
                               std::size_t to)
{
    std::size_t count = 0;
    for (std::size_t at = log.find(text, from); at != std::string::npos && at + text.size() <= to;
         at = log.find(text, at + 1))
    {
        ++count;
    }
    return count;
}
}  // namespace KivTest
