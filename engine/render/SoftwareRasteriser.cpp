#include "engine/render/SoftwareRasteriser.h"

#include <array>
#include <string>

#include "engine/render/AsciiCase.h"

namespace
{
// Names that no GPU's renderer string holds, found anywhere in the lower-cased string.
constexpr std::array<std::string_view, 7> SoftwareNames = {
    "llvmpipe",    "softpipe", "swrast", "software rasterizer", "swiftshader", "basic render driver",
    "gdi generic",
};

// "SWR" is short enough to sit inside a longer word, so it counts only as a word of its own.
bool HasWord(std::string_view text, std::string_view word)
{
    auto isLetterOrDigit = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
    for (std::size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1))
    {
        const bool startsWord = at == 0 || !isLetterOrDigit(text[at - 1]);
        const std::size_t end = at + word.size();
        const bool endsWord = end == text.size() || !isLetterOrDigit(text[end]);
        if (startsWord && endsWord)
        {
            return true;
        }
    }
    return false;
}
}  // namespace

bool IsSoftwareRasteriser(std::string_view glRenderer)
{
    const std::string lower = LowerCaseAscii(glRenderer);
    for (const std::string_view name : SoftwareNames)
    {
        if (lower.find(name) != std::string::npos)
        {
            return true;
        }
    }
    return HasWord(lower, "swr");
}
