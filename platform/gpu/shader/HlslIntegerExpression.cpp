/*
 * Computes the value of an integer constant expression, already split into tokens, in signed
 * 64-bit arithmetic. Evaluate gives the tokens to a Reader, a recursive-descent parser in which
 * each precedence level calls the next tighter one, from BitOr down to Primary, while they advance
 * the shared position pos_. An empty optional from a level ends the parse, and tooLarge_ tells
 * overflow in a literal, sum, product or left shift from malformed input. ReadLiteral turns a
 * single number token into its value.
 */
#include "platform/gpu/shader/HlslIntegerExpression.h"

#include <cctype>
#include <charconv>
#include <limits>
#include <system_error>

#include "platform/gpu/shader/HlslTokenizer.h"

namespace Kiv::GpuShader
{
namespace
{

// Parentheses and unary operators deeper than this are no array size anyone writes.
constexpr int MaxDepth = 64;

// Reads one expression, once: after a failure pos_ and depth_ stay where they stopped. The tokens
// and the names callback are borrowed, so both must outlive the Reader.
class Reader
{
public:
    Reader(std::span<const std::string_view> tokens, const HlslIntegerExpression::Names& names)
        : tokens_(tokens), names_(names)
    {
    }

    // A value followed by leftover tokens is refused: for "4" ")" the value 4 is read, but pos_ is
    // 1 of 2, so the result is empty.
    std::optional<int64_t> Whole()
    {
        const std::optional<int64_t> value = BitOr();
        return value && pos_ == tokens_.size() ? value : std::nullopt;
    }

    bool TooLarge() const { return tooLarge_; }

private:
    bool At(std::string_view token) const { return pos_ < tokens_.size() && tokens_[pos_] == token; }

    // Two one-character tokens in a row ("<" "<"), as the tokenizer splits "<<".
    bool AtPair(std::string_view token) const
    {
        return pos_ + 1 < tokens_.size() && tokens_[pos_] == token && tokens_[pos_ + 1] == token;
    }

    // Parses one level of binary operators that group to the left. next reads an operand of the
    // tighter level and apply folds it into left at once, so 10 - 4 - 3 goes 10, 6, 3. An empty
    // result from either ends the loop.
    template <typename Next, typename Apply>
    std::optional<int64_t> LeftToRight(Next next, std::initializer_list<std::string_view> operators,
                                       Apply apply)
    {
        std::optional<int64_t> left = (this->*next)();
        while (left)
        {
            std::string_view found;
            for (const std::string_view op : operators)
            {
                // "&&" and "||" are no operators of a constant here.
                if (At(op) && !((op == "&" || op == "|") && AtPair(op)))
                {
                    found = op;
                }
            }
            // Any other token is left unread for a looser level, an enclosing parenthesis or Whole
            // to judge.
            if (found.empty())
            {
                return left;
            }
            ++pos_;
            const std::optional<int64_t> right = (this->*next)();
            left = right ? apply(found, *left, *right) : std::nullopt;
        }
        return left;
    }

    std::optional<int64_t> BitOr()
    {
        return LeftToRight(&Reader::BitXor, {"|"},
                           [](std::string_view, int64_t a, int64_t b) { return std::optional(a | b); });
    }

    std::optional<int64_t> BitXor()
    {
        return LeftToRight(&Reader::BitAnd, {"^"},
                           [](std::string_view, int64_t a, int64_t b) { return std::optional(a ^ b); });
    }

    std::optional<int64_t> BitAnd()
    {
        return LeftToRight(&Reader::Shift, {"&"},
                           [](std::string_view, int64_t a, int64_t b) { return std::optional(a & b); });
    }

    std::optional<int64_t> Shift()
    {
        std::optional<int64_t> left = Additive();
        // Shifts need a loop of their own because their operator takes two tokens, while
        // LeftToRight steps over one.
        while (left && (AtPair("<") || AtPair(">")))
        {
            const bool up = tokens_[pos_] == "<";
            pos_ += 2;
            const std::optional<int64_t> right = Additive();
            // C++ leaves shifting a 64-bit value by a negative count or by more than 63 undefined;
            // a negative left operand is refused as well.
            if (!right || *right < 0 || *right > 63 || *left < 0)
            {
                return std::nullopt;
            }
            if (up)
            {
                // Checked before shifting, so that no set bit reaches the sign: 1 << 62 passes
                // because max >> 62 is 1, while 1 << 63 fails because max >> 63 is 0.
                if (*right > 0 && *left > (std::numeric_limits<int64_t>::max() >> *right))
                {
                    tooLarge_ = true;
                    return std::nullopt;
                }
                left = *left << *right;
            }
            else
            {
                left = *left >> *right;
            }
        }
        return left;
    }

    std::optional<int64_t> Additive()
    {
        return LeftToRight(&Reader::Multiplicative, {"+", "-"},
                           [this](std::string_view op, int64_t a, int64_t b) -> std::optional<int64_t>
                           {
                               // The builtins report overflow, where plain signed + and - would be
                               // undefined behaviour.
                               int64_t result = 0;
                               const bool overflow = op == "+" ? __builtin_add_overflow(a, b, &result)
                                                               : __builtin_sub_overflow(a, b, &result);
                               tooLarge_ = tooLarge_ || overflow;
                               return overflow ? std::nullopt : std::optional(result);
                           });
    }

    std::optional<int64_t> Multiplicative()
    {
        return LeftToRight(&Reader::Unary, {"*", "/", "%"},
                           [this](std::string_view op, int64_t a, int64_t b) -> std::optional<int64_t>
                           {
                               if (op == "*")
                               {
                                   int64_t result = 0;
                                   const bool overflow = __builtin_mul_overflow(a, b, &result);
                                   tooLarge_ = tooLarge_ || overflow;
                                   return overflow ? std::nullopt : std::optional(result);
                               }
                               // The lowest value divided by -1 is beyond 64 bits as well.
                               if (b == 0 || (a == std::numeric_limits<int64_t>::min() && b == -1))
                               {
                                   return std::nullopt;
                               }
                               // Division truncates toward zero and the remainder takes the sign
                               // of a: -7 / 2 is -3 and -7 % 2 is -1.
                               return op == "/" ? a / b : a % b;
                           });
    }

    std::optional<int64_t> Unary()
    {
        // Each operand passes through here, so a parenthesis and a unary operator both add a
        // level, which bounds the recursion. 63 parentheses around a literal reach depth 64 and
        // pass; one more is refused.
        if (++depth_ > MaxDepth)
        {
            return std::nullopt;
        }
        std::optional<int64_t> value;
        if (At("-") || At("+") || At("~") || At("!"))
        {
            const std::string_view op = tokens_[pos_++];
            // The operand is read first, so the operator nearest to it applies first: - ~ 5 gives
            // -6, then 6.
            value = Unary();
            if (value && op == "-")
            {
                // The lowest value has no positive counterpart in 64 bits, so negating it would
                // overflow.
                value = *value == std::numeric_limits<int64_t>::min() ? std::nullopt : std::optional(-*value);
            }
            else if (value && op == "~")
            {
                value = ~*value;
            }
            else if (value && op == "!")
            {
                value = *value == 0 ? 1 : 0;
            }
        }
        else
        {
            value = Primary();
        }
        // Only nesting counts, not length: 1 + 2 + 3 never goes deeper than one level.
        --depth_;
        return value;
    }

    std::optional<int64_t> Primary()
    {
        if (pos_ >= tokens_.size())
        {
            return std::nullopt;
        }
        const std::string_view token = tokens_[pos_++];
        if (token == "(")
        {
            // Parentheses start again at the loosest level, and the inner expression stops at the
            // ")" that no level takes as an operator.
            const std::optional<int64_t> inner = BitOr();
            if (!inner || !At(")"))
            {
                return std::nullopt;
            }
            ++pos_;
            return inner;
        }
        if (std::isdigit(static_cast<unsigned char>(token[0])))
        {
            bool beyond = false;
            const std::optional<uint64_t> literal = HlslIntegerExpression::ReadLiteral(token, &beyond);
            // ReadLiteral covers unsigned 64 bits, more than fits here: 9223372036854775808 is
            // read but refused as too large, even after a minus sign, which Unary applies only
            // afterwards.
            if (!literal || *literal > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            {
                tooLarge_ = tooLarge_ || beyond || literal.has_value();
                return std::nullopt;
            }
            return static_cast<int64_t>(*literal);
        }
        if (HlslTokenizer::IsIdentifier(token))
        {
            // An empty answer from the callback fails the expression without setting tooLarge_.
            return names_(token);
        }
        return std::nullopt;
    }

    std::span<const std::string_view> tokens_;
    const HlslIntegerExpression::Names& names_;
    size_t pos_ = 0;
    int depth_ = 0;
    bool tooLarge_ = false;
};

}  // namespace

std::optional<int64_t> HlslIntegerExpression::Evaluate(std::span<const std::string_view> tokens,
                                                       const Names& names, bool* tooLarge)
{
    Reader reader(tokens, names);
    const std::optional<int64_t> value = reader.Whole();
    // Written on each call when given, so the caller need not initialise it; malformed input such
    // as 1 + leaves it false.
    if (tooLarge != nullptr)
    {
        *tooLarge = !value && reader.TooLarge();
    }
    return value;
}

// Suffixes are stripped and the prefix picks the base: 16u gives 16, 0x1F gives 31 and 010 gives
// 8. tooLarge is only ever set to true here, so the caller must initialise it.
std::optional<uint64_t> HlslIntegerExpression::ReadLiteral(std::string_view token, bool* tooLarge)
{
    while (!token.empty() &&
           (token.back() == 'u' || token.back() == 'U' || token.back() == 'l' || token.back() == 'L'))
    {
        token.remove_suffix(1);
    }
    int base = 10;
    // The length tests let a lone 0 stay decimal. 0x without digits falls to the octal branch,
    // where x is no digit and the token is refused.
    if (token.size() > 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X'))
    {
        base = 16;
        token.remove_prefix(2);
    }
    else if (token.size() > 1 && token[0] == '0')
    {
        base = 8;  // a leading zero makes an octal literal, as in C
        token.remove_prefix(1);
    }
    uint64_t value = 0;
    if (token.empty())
    {
        return std::nullopt;
    }
    const auto [stop, problem] = std::from_chars(token.data(), token.data() + token.size(), value, base);
    // Stopping early means a character that is no digit of the base, such as the 8 in 08 or the
    // point in 1.5. On overflow from_chars still steps over all the digits, so such a literal gets
    // past this test and is reported below.
    if (stop != token.data() + token.size())
    {
        return std::nullopt;
    }
    if (problem == std::errc::result_out_of_range && tooLarge != nullptr)
    {
        *tooLarge = true;
    }
    return problem == std::errc{} ? std::optional(value) : std::nullopt;
}

}  // namespace Kiv::GpuShader
