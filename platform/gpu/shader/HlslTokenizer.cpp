/*
 * Cuts the text into tokens on demand: each call of Next first moves the shared position past
 * space, directives and bad tokens, then takes the longest name or number there, or else a single
 * character. An empty token therefore means only the end of the text.
 */
#include "platform/gpu/shader/HlslTokenizer.h"

#include <cctype>

namespace Kiv::GpuShader
{
namespace
{
// What the preprocessor writes in place of a character it cannot read.
constexpr std::string_view BadToken = "<bad token>";
}  // namespace

bool HlslTokenizer::IsIdentifier(std::string_view token)
{
    return !token.empty() && (std::isalpha(static_cast<unsigned char>(token[0])) || token[0] == '_');
}

std::string_view HlslTokenizer::Next()
{
    SkipSpaceAndDirectives();
    if (pos_ >= text_.size())
    {
        return {};
    }
    const std::size_t start = pos_;
    const char c = text_[pos_];
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_')
    {
        while (pos_ < text_.size() &&
               (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_'))
        {
            ++pos_;
        }
    }
    else if (std::isdigit(static_cast<unsigned char>(c)) ||
             (c == '.' && pos_ + 1 < text_.size() &&
              std::isdigit(static_cast<unsigned char>(text_[pos_ + 1]))))
    {
        // Letters are taken along with digits, so suffixes and malformed numbers stay in one
        // token: "3u", "0x1F", "6T". A sign joins only after an exponent's e: "1e-3" is one token,
        // while "0x1E+2" gives "0x1E", "+" and "2", as E is a digit there.
        while (pos_ < text_.size())
        {
            const char d = text_[pos_];
            if (std::isalnum(static_cast<unsigned char>(d)) || d == '.')
            {
                ++pos_;
            }
            else if ((d == '+' || d == '-') && (text_[pos_ - 1] == 'e' || text_[pos_ - 1] == 'E') &&
                     text_.substr(start, 2) != "0x")
            {
                ++pos_;
            }
            else
            {
                break;
            }
        }
    }
    else
    {
        // Operators of two characters come as two tokens: "<<" is "<" and "<".
        ++pos_;
    }
    // The token is a view into the source text, which must outlive it.
    return text_.substr(start, pos_ - start);
}

void HlslTokenizer::SkipSpaceAndDirectives()
{
    // Loops because the skipped kinds can follow one another in any order; the newline that ends a
    // directive is skipped as space on the next round.
    while (pos_ < text_.size())
    {
        const char c = text_[pos_];
        if (std::isspace(static_cast<unsigned char>(c)))
        {
            ++pos_;
        }
        else if (text_.substr(pos_, BadToken.size()) == BadToken)
        {
            pos_ += BadToken.size();  // a character the preprocessor could not read: the parser skips it
        }
        else if (c == '#')
        {
            // #line and #pragma lines left by the preprocessor
            while (pos_ < text_.size() && text_[pos_] != '\n')
            {
                ++pos_;
            }
        }
        else
        {
            return;
        }
    }
}

}  // namespace Kiv::GpuShader
