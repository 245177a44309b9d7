#pragma once
// SPIR-V's literal strings (names, among others): UTF-8 bytes in little-endian order within each word, a
// terminating zero, padded with zeros to a whole word.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Kiv::GpuShader
{

// The literal held by an instruction's remaining words, up to its terminating zero (or their end).
inline std::string SpirvLiteral(const uint32_t* words, std::size_t count)
{
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
    {
        for (int byte = 0; byte < 4; ++byte)
        {
            const char c = static_cast<char>(words[i] >> (8 * byte));
            if (c == '\0')
            {
                return text;
            }
            text += c;
        }
    }
    return text;
}

// The text as a literal's words, appended.
inline void AppendSpirvLiteral(std::string_view text, std::vector<uint32_t>* words)
{
    for (std::size_t at = 0; at <= text.size(); at += 4)
    {
        uint32_t word = 0;
        for (std::size_t byte = 0; byte < 4 && at + byte < text.size(); ++byte)
        {
            word |= uint32_t{static_cast<uint8_t>(text[at + byte])} << (8 * byte);
        }
        words->push_back(word);
    }
}

}  // namespace Kiv::GpuShader
