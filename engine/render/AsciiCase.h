#pragma once
#include <string>
#include <string_view>

// ASCII letters lower-cased, every other byte kept: the key form of shader and texture names.
inline std::string LowerCaseAscii(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
    {
        if (c >= 'A' && c <= 'Z')
        {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}
