#include "platform/gpu/shader/CbufferDefaultParser.h"

#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "platform/gpu/shader/HlslIntegerExpression.h"
#include "platform/gpu/shader/HlslTokenizer.h"
#include "platform/gpu/shader/SaturatingCount.h"
#include "platform/gpu/shader/ShaderLimits.h"

namespace Kiv::GpuShader
{
namespace
{

enum class Scalar
{
    Float,
    Int,
    Uint,
    Bool,
};

struct NumericType
{
    Scalar scalar = Scalar::Float;
    int components = 1;
};

// "float", "int3", "uint2", "dword", "bool", "half4", "float4x4", "min16float2"...
bool ParseNumericType(std::string_view name, NumericType* type)
{
    static constexpr struct
    {
        std::string_view prefix;
        Scalar scalar;
    } bases[] = {
        {"min16float", Scalar::Float}, {"min10float", Scalar::Float}, {"min16int", Scalar::Int},
        {"min12int", Scalar::Int},     {"min16uint", Scalar::Uint},   {"float", Scalar::Float},
        {"half", Scalar::Float},       {"double", Scalar::Float},     {"int", Scalar::Int},
        {"uint", Scalar::Uint},        {"dword", Scalar::Uint},       {"bool", Scalar::Bool},
    };
    for (const auto& base : bases)
    {
        if (!name.starts_with(base.prefix))
        {
            continue;
        }
        std::string_view rest = name.substr(base.prefix.size());
        type->scalar = base.scalar;
        if (rest.empty())
        {
            type->components = 1;
            return true;
        }
        if (rest.size() == 1 && rest[0] >= '1' && rest[0] <= '4')
        {
            type->components = rest[0] - '0';
            return true;
        }
        if (rest.size() == 3 && rest[0] >= '1' && rest[0] <= '4' && rest[1] == 'x' && rest[2] >= '1' &&
            rest[2] <= '4')
        {
            type->components = (rest[0] - '0') * (rest[2] - '0');
            return true;
        }
        return false;
    }
    return false;
}

bool IsNumber(std::string_view token)
{
    return !token.empty() && (std::isdigit(static_cast<unsigned char>(token[0])) || token[0] == '.');
}

// A literal's text without its type suffix ("1.5f", "7u", "2h", "0x1Fu"); a hexadecimal literal keeps its
// digits, f and F among them.
std::string_view WithoutSuffix(std::string_view token)
{
    const bool hex = token.size() > 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X');
    while (!token.empty())
    {
        const char c = token.back();
        const bool suffix = c == 'u' || c == 'U' || c == 'l' || c == 'L' ||
                            (!hex && (c == 'f' || c == 'F' || c == 'h' || c == 'H'));
        if (!suffix)
        {
            break;
        }
        token.remove_suffix(1);
    }
    return token;
}

// The digits of a hexadecimal literal ("0x1F" -> "1F"), or nothing when the token is not one.
std::optional<std::string_view> HexDigits(std::string_view token)
{
    if (token.size() > 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X'))
    {
        return token.substr(2);
    }
    return std::nullopt;
}

// The static const integers the source declared before, by name: array sizes and template arguments may
// use them.
using ConstantNames = std::unordered_map<std::string, int64_t>;

std::optional<int64_t> Evaluate(std::span<const std::string_view> tokens, const ConstantNames& names,
                                bool* tooLarge = nullptr)
{
    return HlslIntegerExpression::Evaluate(
        tokens,
        [&](std::string_view name) -> std::optional<int64_t>
        {
            const auto found = names.find(std::string(name));
            return found != names.end() ? std::optional(found->second) : std::nullopt;
        },
        tooLarge);
}

// The tokens from `open` (which is at begin) to its matching `close`: the position of the close, or the
// end when it is not closed.
size_t Closing(std::span<const std::string_view> tokens, size_t begin, std::string_view open,
               std::string_view close)
{
    int depth = 0;
    for (size_t i = begin; i < tokens.size(); ++i)
    {
        if (tokens[i] == open)
        {
            ++depth;
        }
        else if (tokens[i] == close && --depth == 0)
        {
            return i;
        }
    }
    return tokens.size();
}

// "vector<float, 4>", "matrix<int, 2, 3>", or "vector" and "matrix" alone (float4, float4x4), starting at
// tokens[begin]; the position after the type, or nothing when it is not such a type.
std::optional<size_t> ParseTemplateType(std::span<const std::string_view> tokens, size_t begin,
                                        const ConstantNames& names, NumericType* type)
{
    const bool matrix = tokens[begin] == "matrix";
    if (begin + 1 >= tokens.size() || tokens[begin + 1] != "<")
    {
        type->scalar = Scalar::Float;
        type->components = matrix ? 16 : 4;
        return begin + 1;
    }
    // The arguments hold no '<' or '>' of their own.
    size_t close = begin + 2;
    while (close < tokens.size() && tokens[close] != ">" && tokens[close] != "<")
    {
        ++close;
    }
    if (close >= tokens.size() || tokens[close] != ">")
    {
        return std::nullopt;
    }
    std::vector<std::span<const std::string_view>> arguments;
    size_t start = begin + 2;
    for (size_t i = start; i <= close; ++i)
    {
        if (i == close || tokens[i] == ",")
        {
            arguments.push_back(tokens.subspan(start, i - start));
            start = i + 1;
        }
    }
    NumericType scalar;
    if (arguments.size() != (matrix ? 3u : 2u) || arguments[0].size() != 1 ||
        !ParseNumericType(arguments[0][0], &scalar) || scalar.components != 1)
    {
        return std::nullopt;
    }
    int components = 1;
    for (size_t i = 1; i < arguments.size(); ++i)
    {
        const std::optional<int64_t> size = Evaluate(arguments[i], names);
        if (!size || *size < 1 || *size > 4)
        {
            return std::nullopt;
        }
        components *= static_cast<int>(*size);
    }
    type->scalar = scalar.scalar;
    type->components = components;
    return close + 1;
}

void AppendWord(uint32_t word, std::vector<uint8_t>* bytes)
{
    for (int i = 0; i < 4; ++i)
    {
        bytes->push_back(static_cast<uint8_t>(word >> (8 * i)));
    }
}

bool AppendValue(std::string_view token, bool negative, Scalar scalar, std::vector<uint8_t>* bytes)
{
    double value = 0.0;
    if (token == "true" || token == "false")
    {
        value = token == "true" ? 1.0 : 0.0;
    }
    else if (IsNumber(token))
    {
        const std::string_view number = WithoutSuffix(token);
        const bool octal = number.size() > 1 && number[0] == '0' &&
                           number.find_first_not_of("0123456789") == std::string_view::npos;
        if (HexDigits(number) || octal)
        {
            // A leading zero makes an integer literal octal ("010" is 8), as in C.
            const std::optional<uint64_t> bits = HlslIntegerExpression::ReadLiteral(number);
            if (!bits)
            {
                return false;
            }
            // An integer written in hexadecimal or octal is its bit pattern when it fits 32 bits, as HLSL
            // takes it (0x80000000 is the lowest int, 0xFFFFFFFF is -1 as an int); a minus negates it in
            // 32 bits.
            if (scalar == Scalar::Int || scalar == Scalar::Uint)
            {
                if (*bits > 0xFFFFFFFFu)
                {
                    return false;
                }
                const uint32_t word = static_cast<uint32_t>(*bits);
                AppendWord(negative ? 0u - word : word, bytes);
                return true;
            }
            value = static_cast<double>(*bits);
        }
        else
        {
            const std::string text(number);
            char* end = nullptr;
            value = std::strtod(text.c_str(), &end);
            if (end == nullptr || *end != '\0' || text.empty())
            {
                return false;
            }
        }
    }
    else
    {
        return false;
    }
    if (negative)
    {
        value = -value;
    }
    uint32_t word = 0;
    switch (scalar)
    {
        case Scalar::Float:
        {
            const float f = static_cast<float>(value);
            std::memcpy(&word, &f, 4);
            break;
        }
        case Scalar::Int:
            // Conversion to an integer keeps the whole part; a value beyond the type (or not a number)
            // cannot be represented, and converting it would be undefined.
            if (!(value > -2147483649.0 && value < 2147483648.0))
            {
                return false;
            }
            word = static_cast<uint32_t>(static_cast<int32_t>(value));
            break;
        case Scalar::Uint:
            // A negative literal wraps, as -1 gives the all-ones word.
            if (!(value > -2147483649.0 && value < 4294967296.0))
            {
                return false;
            }
            word = static_cast<uint32_t>(static_cast<int64_t>(value));
            break;
        case Scalar::Bool:
            word = value != 0.0 ? 1u : 0u;
            break;
    }
    AppendWord(word, bytes);
    return true;
}

class BlockParser
{
public:
    BlockParser(HlslTokenizer& tokens, std::string cbuffer, const ConstantNames& names,
                std::vector<CbufferDefault>* out, std::string* error)
        : tokens_(tokens), cbuffer_(std::move(cbuffer)), names_(names), out_(out), error_(error)
    {
    }

    // Reads declarations up to the closing brace of the cbuffer.
    bool Run()
    {
        std::vector<std::string_view> declaration;
        for (std::string_view token = tokens_.Next(); !token.empty(); token = tokens_.Next())
        {
            if (token == "}")
            {
                return true;
            }
            if (token == ";")
            {
                declaration.clear();
                lastType_.reset();
                continue;
            }
            if (token == "=")
            {
                if (!Initialiser(declaration))
                {
                    return false;
                }
                declaration.clear();
                continue;
            }
            if (token == "{")
            {
                SkipBalanced("{", "}");  // an inline struct body
                continue;
            }
            if (token == "<" && StartsAnnotation(declaration))
            {
                // An annotation ("float4 c <string UIName = "Colour";> = {...};") gives no value to the
                // member.
                if (!SkipAnnotation())
                {
                    return Fail("cbuffer " + cbuffer_ + " member " + std::string(declaration.back()) +
                                ": the annotation is not closed");
                }
                continue;
            }
            declaration.push_back(token);
        }
        return Fail("cbuffer " + cbuffer_ + " is not closed");
    }

private:
    bool Fail(std::string message)
    {
        *error_ = std::move(message);
        return false;
    }

    // An annotation follows a member's name (or its array size); a '<' after "vector", "matrix" or a type
    // opens a template's arguments instead.
    static bool StartsAnnotation(const std::vector<std::string_view>& declaration)
    {
        if (declaration.size() < 2)
        {
            return false;
        }
        const std::string_view last = declaration.back();
        if (last == "]")
        {
            return true;
        }
        NumericType probe;
        return HlslTokenizer::IsIdentifier(last) && last != "vector" && last != "matrix" &&
               !ParseNumericType(last, &probe);
    }

    // Up to the '>' that closes an annotation, passing over strings; false at the end of the text.
    bool SkipAnnotation()
    {
        bool inString = false;
        std::string_view previous;
        for (std::string_view token = tokens_.Next(); !token.empty(); token = tokens_.Next())
        {
            if (token == "\"" && !(inString && previous == "\\"))
            {
                inString = !inString;
            }
            else if (token == ">" && !inString)
            {
                return true;
            }
            previous = token;
        }
        return false;
    }

    void SkipBalanced(std::string_view open, std::string_view close)
    {
        int depth = 1;
        for (std::string_view token = tokens_.Next(); !token.empty() && depth > 0; token = tokens_.Next())
        {
            if (token == open)
            {
                ++depth;
            }
            else if (token == close && --depth == 0)
            {
                return;
            }
        }
    }

    std::string Member(const std::string& name) const
    {
        return "cbuffer " + cbuffer_ + " member " + name + ": ";
    }

    // declaration holds "[modifiers] type name [N]... [: packoffset(...)]", after any earlier declarators
    // of the statement ("float a, b[2]"); the initialiser follows. The type may be a template
    // ("vector<float, 4>"), a size any integer constant expression.
    bool Initialiser(const std::vector<std::string_view>& declaration)
    {
        const std::span<const std::string_view> tokens(declaration);
        std::string name;
        std::optional<NumericType> declared;
        uint64_t elements = 1;
        bool isArray = false;
        bool afterColon = false;  // a packoffset or semantic up to the next declarator
        for (size_t i = 0; i < tokens.size(); ++i)
        {
            const std::string_view token = tokens[i];
            if (token == ",")
            {
                name.clear();
                elements = 1;
                isArray = false;
                afterColon = false;
                continue;
            }
            if (afterColon || token == ":")
            {
                afterColon = true;
                continue;
            }
            if (token == "[")
            {
                // Every dimension multiplies the elements ("a[2][3]" holds six); a size beyond 64 bits is
                // beyond every buffer.
                const size_t close = Closing(tokens, i, "[", "]");
                bool tooLarge = false;
                const std::optional<int64_t> size =
                    close < tokens.size() ? Evaluate(tokens.subspan(i + 1, close - i - 1), names_, &tooLarge)
                                          : std::nullopt;
                if (!tooLarge && (!size || *size <= 0))
                {
                    return Fail(Member(name) + "an array size must be a constant above 0");
                }
                elements = SaturatingMul(elements, tooLarge ? SaturatedCount : static_cast<uint64_t>(*size));
                isArray = true;
                i = close;
                continue;
            }
            NumericType probe;
            if (!declared && (token == "vector" || token == "matrix"))
            {
                const std::optional<size_t> after = ParseTemplateType(tokens, i, names_, &probe);
                if (!after)
                {
                    return Fail(Member(name) +
                                "the type's arguments must be a scalar type and sizes of 1 to 4");
                }
                declared = probe;
                i = *after - 1;
            }
            else if (!declared && ParseNumericType(token, &probe))
            {
                declared = probe;
            }
            else
            {
                name = std::string(token);
            }
        }
        if (!declared)
        {
            declared = lastType_;  // "float a = 1, b = 2;"
        }
        lastType_ = declared;
        if (name.empty() || !declared)
        {
            return Fail(Member(name) + "an initial value is only supported for numeric variables");
        }
        const NumericType type = *declared;
        // What the member takes at least, in components, four to a 16-byte constant: each array element
        // starts a constant of its own and the last may share its tail; other members pack. Counted before
        // any value is read, so that no count beyond the buffer is filled in.
        const uint64_t perElement = 4 * ((static_cast<uint64_t>(type.components) + 3) / 4);
        const uint64_t footprint =
            isArray ? SaturatingAdd(SaturatingMul(elements - 1, perElement), type.components)
                    : type.components;
        components_ = SaturatingAdd(components_, footprint);
        if (WholeCount(components_, 4) > ShaderLimits::ConstantBufferRegisters)
        {
            return Fail(Member(name) + "the buffer takes " +
                        (components_ == SaturatedCount ? "" : "at least ") + WholeCountText(components_, 4) +
                        " 16-byte constants; a constant buffer holds at most " +
                        std::to_string(ShaderLimits::ConstantBufferRegisters));
        }
        const size_t components = static_cast<size_t>(elements) * type.components;
        CbufferDefault value{cbuffer_, name, {}};
        bool negative = false;
        int depth = 0;
        std::string_view pending;  // a token read ahead, to be taken next
        while (true)
        {
            const std::string_view token = pending.empty() ? tokens_.Next() : std::exchange(pending, {});
            if (token.empty())
            {
                return Fail("cbuffer " + cbuffer_ + " member " + name + ": unterminated initial value");
            }
            if ((token == ";" || token == ",") && depth == 0)
            {
                if (token == ";")
                {
                    lastType_.reset();
                }
                break;
            }
            if (token == "{" || token == "(")
            {
                ++depth;
            }
            else if (token == "}" || token == ")")
            {
                --depth;
            }
            else if (token == "-")
            {
                negative = !negative;
            }
            else if (token == "+" || token == ",")
            {
            }
            else if (IsNumber(token) || token == "true" || token == "false")
            {
                if (!AppendValue(token, negative, type.scalar, &value.bytes))
                {
                    return Fail("cbuffer " + cbuffer_ + " member " + name + ": cannot read the number " +
                                std::string(token));
                }
                negative = false;
            }
            else if (NumericType probe; ParseNumericType(token, &probe) && depth == 0)
            {
                // constructor: float3(...)
            }
            else if ((token == "vector" || token == "matrix") && depth == 0)
            {
                // constructor: vector<float, 3>(...), whose arguments the declaration's type already gave
                pending = tokens_.Next();
                if (pending == "<")
                {
                    while (!pending.empty() && pending != ">")
                    {
                        pending = tokens_.Next();
                    }
                    pending = {};
                }
            }
            else
            {
                return Fail("cbuffer " + cbuffer_ + " member " + name +
                            ": the initial value must be a list of numbers, found '" + std::string(token) +
                            "'");
            }
        }
        const size_t count = value.bytes.size() / 4;
        if (count == 1 && components > 1)
        {
            const std::vector<uint8_t> one = value.bytes;
            value.bytes.reserve(components * 4);
            for (size_t i = 1; i < components; ++i)
            {
                value.bytes.insert(value.bytes.end(), one.begin(), one.end());
            }
        }
        else if (count != components)
        {
            return Fail(Member(name) + std::to_string(count) + " initial values for " +
                        std::to_string(components) + " components");
        }
        out_->push_back(std::move(value));
        return true;
    }

    HlslTokenizer& tokens_;
    std::string cbuffer_;
    uint64_t components_ = 0;  // what the members with initial values take, as counted in Initialiser
    std::optional<NumericType> lastType_;
    const ConstantNames& names_;
    std::vector<CbufferDefault>* out_;
    std::string* error_;
};

// Reads the integer static consts of the global scope ("static const int N = 4;"), which array sizes may
// name, beside the cbuffers.
class GlobalScope
{
public:
    // A token at the global scope or inside a function or struct; false when it starts a cbuffer.
    bool Take(std::string_view token)
    {
        if (token == "cbuffer")
        {
            statement_.clear();
            inInitialiser_ = false;
            return false;
        }
        if (depth_ > 0)
        {
            depth_ += token == "{" ? 1 : (token == "}" ? -1 : 0);
            return true;
        }
        if (token == ";" && initialiserDepth_ == 0)
        {
            Declare();
            statement_.clear();
            inInitialiser_ = false;
            return true;
        }
        if (inInitialiser_)
        {
            initialiserDepth_ += token == "{" ? 1 : (token == "}" && initialiserDepth_ > 0 ? -1 : 0);
        }
        else if (token == "{" || token == "}")
        {
            depth_ = token == "{" ? 1 : 0;
            statement_.clear();
            return true;
        }
        inInitialiser_ = inInitialiser_ || token == "=";
        // Only a statement that starts as a static const is kept, and only as long as a constant's could be.
        const bool constant = !statement_.empty() || token == "static" || token == "const";
        if (constant && statement_.size() < MaxStatementTokens)
        {
            statement_.push_back(token);
        }
        else
        {
            statement_.clear();
        }
        return true;
    }

    const ConstantNames& Names() const { return names_; }

private:
    static constexpr size_t MaxStatementTokens = 4096;

    // "static const int A = 2, B = A * 2"
    void Declare()
    {
        bool isStatic = false;
        bool isConst = false;
        size_t i = 0;
        for (; i < statement_.size() && (statement_[i] == "static" || statement_[i] == "const"); ++i)
        {
            isStatic = isStatic || statement_[i] == "static";
            isConst = isConst || statement_[i] == "const";
        }
        NumericType type;
        if (!isStatic || !isConst || i >= statement_.size() || !ParseNumericType(statement_[i], &type) ||
            type.components != 1 || (type.scalar != Scalar::Int && type.scalar != Scalar::Uint))
        {
            return;
        }
        const std::span<const std::string_view> tokens(statement_);
        for (++i; i + 2 < tokens.size() && tokens[i + 1] == "=";)
        {
            const std::string name(tokens[i]);
            size_t end = i + 2;
            for (int parentheses = 0; end < tokens.size() && !(tokens[end] == "," && parentheses == 0); ++end)
            {
                parentheses += tokens[end] == "(" ? 1 : (tokens[end] == ")" ? -1 : 0);
            }
            if (const std::optional<int64_t> value = Evaluate(tokens.subspan(i + 2, end - i - 2), names_))
            {
                names_[name] = *value;
            }
            i = end + 1;
        }
    }

    ConstantNames names_;
    std::vector<std::string_view> statement_;
    int depth_ = 0;  // inside a function or struct body
    bool inInitialiser_ = false;
    int initialiserDepth_ = 0;
};

}  // namespace

bool CbufferDefaultParser::Parse(std::string_view text, std::vector<CbufferDefault>* out, std::string* error)
{
    HlslTokenizer tokens(text);
    GlobalScope scope;
    for (std::string_view token = tokens.Next(); !token.empty(); token = tokens.Next())
    {
        if (scope.Take(token))
        {
            continue;
        }
        const std::string name(tokens.Next());
        // skip ": register(bN)" up to the opening brace
        std::string_view next = tokens.Next();
        while (!next.empty() && next != "{")
        {
            next = tokens.Next();
        }
        if (next.empty())
        {
            break;
        }
        BlockParser block(tokens, name, scope.Names(), out, error);
        if (!block.Run())
        {
            return false;
        }
    }
    return true;
}

}  // namespace Kiv::GpuShader
