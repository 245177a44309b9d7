/*
 * Measures how many UTF-16 units a UTF-8 text will take, and cuts text at an embedded zero. The
 * count decodes each sequence without building the converted string.
 */
#include "engine/render/AnnotationText.h"

#include <cstdint>

std::size_t Utf16Length(std::string_view utf8)
{
    std::size_t units = 0;
    std::size_t i = 0;
    while (i < utf8.size())
    {
        const auto lead = static_cast<std::uint8_t>(utf8[i]);
        std::size_t length = 1;
        std::uint32_t minimum = 0;
        // Leads 0xC0 and 0xC1 are left out, as they could only start overlong forms.
        if (lead >= 0xC2 && lead <= 0xDF)
        {
            length = 2;
            minimum = 0x80;
        }
        else if (lead >= 0xE0 && lead <= 0xEF)
        {
            length = 3;
            minimum = 0x800;
        }
        else if (lead >= 0xF0 && lead <= 0xF4)
        {
            length = 4;
            minimum = 0x10000;
        }
        // Checks the remaining size before any continuation byte is read.
        bool valid = length == 1 ? lead < 0x80 : i + length <= utf8.size();
        std::uint32_t codePoint = lead & (0x7Fu >> length);
        for (std::size_t k = 1; valid && k < length; ++k)
        {
            const auto next = static_cast<std::uint8_t>(utf8[i + k]);
            valid = (next & 0xC0) == 0x80;
            codePoint = (codePoint << 6) | (next & 0x3Fu);
        }
        // Refuses overlong forms and surrogates: E0 80 80 decodes to 0, below the minimum 0x800.
        valid = valid && codePoint >= minimum && codePoint <= 0x10FFFF &&
                (codePoint < 0xD800 || codePoint > 0xDFFF);
        if (!valid)
        {
            units += 1;  // one replacement character for the offending byte
            i += 1;
            continue;
        }
        // Code points from 0x10000 up need a surrogate pair.
        units += codePoint >= 0x10000 ? 2 : 1;
        i += length;
    }
    return units;
}

std::string_view UpToTerminator(std::string_view text)
{
    const std::size_t end = text.find('\0');
    return end == std::string_view::npos ? text : text.substr(0, end);
}
