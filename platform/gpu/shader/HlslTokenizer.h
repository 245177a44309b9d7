#pragma once
// Splits preprocessed HLSL text (comments removed, includes and macros expanded) into tokens for the
// small scanners that read it before the front end does. Lines starting with '#' (the #line and #pragma
// lines the preprocessor leaves) are skipped.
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

private:
    void SkipSpaceAndDirectives();

    std::string_view text_;
    std::size_t pos_ = 0;
};

}  // namespace Kiv::GpuShader
