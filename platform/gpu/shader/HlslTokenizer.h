#pragma once
// Splits preprocessed HLSL text (comments removed, includes and macros expanded) into tokens for the
// small scanners that read it before the front end does. Lines starting with '#' (the #line and #pragma
// lines the preprocessor leaves) are skipped, and so is "<bad token>", which the preprocessor writes for a
// character it cannot read and the parser passes over.
#include <cstddef>
#include <string_view>

namespace Kiv::GpuShader
{

class HlslTokenizer
{
public:
    explicit HlslTokenizer(std::string_view text) : text_(text) {}

    // Next token: an identifier, a number or one punctuation character; empty at the end.
    std::string_view Next();

    // True for a token that is a word (a name or a keyword): it starts with a letter or '_'.
    static bool IsIdentifier(std::string_view token);
    // True for the words the front end takes before a declaration's type (storage, interpolation, matrix
    // layout, texture format, geometry primitive, "typedef", "inline"): none of them is a type or a name
    // there.
    static bool IsQualifier(std::string_view token);
    // True when token is one of the words of list, each with a space before and after it (" in out ").
    static bool IsOneOf(std::string_view token, std::string_view list);

private:
    void SkipSpaceAndDirectives();

    std::string_view text_;
    std::size_t pos_ = 0;
};

}  // namespace Kiv::GpuShader
