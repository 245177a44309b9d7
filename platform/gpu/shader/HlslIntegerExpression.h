#pragma once
// Integer constant expressions as preprocessed HLSL writes array sizes and template arguments: "4",
// "0x10", "010" (octal, 8), "(2 + 2)", "N * 2" for a static const N, with unary + - ~ !, * / %, + -,
// << >>, &, ^, | and parentheses, in C's precedence. Literals take C's forms and suffixes (u, l).
//
// Values are 64-bit; a literal or a result beyond them reads as nothing and is told apart as too large
// (an array of that many elements is beyond every limit). A division by zero, a shift past 63 bits or a
// name without a value is not a constant and reads as nothing. Nesting is bounded, so no input runs the
// reader deep.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

namespace Kiv::GpuShader
{

class HlslIntegerExpression
{
public:
    // The value of a name the source gave one before, or nothing.
    using Names = std::function<std::optional<int64_t>(std::string_view)>;

    // The value of the whole token sequence, or nothing when it is not one integer constant expression;
    // tooLarge, when given, tells whether a value passed 64 bits.
    static std::optional<int64_t> Evaluate(std::span<const std::string_view> tokens, const Names& names,
                                           bool* tooLarge = nullptr);

    // An integer literal's value ("12", "0x1Fu", "017", "0"); nothing when the token is not an integer
    // literal or passes 64 bits, which tooLarge, when given, then tells.
    static std::optional<uint64_t> ReadLiteral(std::string_view token, bool* tooLarge = nullptr);
};

}  // namespace Kiv::GpuShader
