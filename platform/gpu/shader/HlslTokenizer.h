#pragma once
// Splits preprocessed HLSL text (comments removed, includes and macros expanded) into tokens for the
// reader of cbuffer initial values (CbufferDefaultParser). Lines starting with '#' (the #line and #pragma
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
    // Whether a token is an identifier (a name or a keyword), not a number or punctuation.
    static bool IsIdentifier(std::string_view token);

private:
    void SkipSpaceAndDirectives();

    std::string_view text_;
    std::size_t pos_ = 0;
};

}  // namespace Kiv::GpuShader
