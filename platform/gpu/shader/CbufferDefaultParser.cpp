#include "platform/gpu/shader/CbufferDefaultParser.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/gpu/shader/HlslTokenizer.h"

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

bool AppendValue(std::string_view token, bool negative, Scalar scalar, std::vector<uint8_t>* bytes)
{
    double value = 0.0;
    if (token == "true" || token == "false")
    {
        value = token == "true" ? 1.0 : 0.0;
    }
    else if (IsNumber(token))
    {
        std::string text(token);
        while (!text.empty() &&
               (text.back() == 'f' || text.back() == 'F' || text.back() == 'u' || text.back() == 'U' ||
                text.back() == 'l' || text.back() == 'L' || text.back() == 'h' || text.back() == 'H'))
        {
            if (text.size() > 2 && text.starts_with("0x") && (text.back() == 'f' || text.back() == 'F'))
            {
                break;  // a hexadecimal digit, not a suffix
            }
            text.pop_back();
        }
        char* end = nullptr;
        if (text.starts_with("0x") || text.starts_with("0X"))
        {
            value = static_cast<double>(std::strtoull(text.c_str() + 2, &end, 16));
        }
        else
        {
            value = std::strtod(text.c_str(), &end);
        }
        if (end == nullptr || *end != '\0')
        {
            return false;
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
    for (int i = 0; i < 4; ++i)
    {
        bytes->push_back(static_cast<uint8_t>(word >> (8 * i)));
    }
    return true;
}

class BlockParser
{
public:
    BlockParser(HlslTokenizer& tokens, std::string cbuffer, std::vector<CbufferDefault>* out,
                std::string* error)
        : tokens_(tokens), cbuffer_(std::move(cbuffer)), out_(out), error_(error)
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
                lastType_ = {};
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

    // declaration holds "[modifiers] type name [ [N] ] [: packoffset(...)]"; the initialiser follows.
    bool Initialiser(const std::vector<std::string_view>& declaration)
    {
        std::string name;
        std::string_view typeName;
        int arrayCount = 1;
        for (size_t i = 0; i < declaration.size(); ++i)
        {
            const std::string_view token = declaration[i];
            if (token == ":")
            {
                break;
            }
            if (token == "[")
            {
                arrayCount =
                    i + 1 < declaration.size() ? std::atoi(std::string(declaration[i + 1]).c_str()) : 0;
                break;
            }
            NumericType probe;
            if (typeName.empty() && ParseNumericType(token, &probe))
            {
                typeName = token;
            }
            else if (token != ",")
            {
                name = std::string(token);
            }
        }
        if (typeName.empty())
        {
            typeName = lastType_;  // "float a = 1, b = 2;"
        }
        lastType_ = typeName;
        NumericType type;
        if (name.empty() || !ParseNumericType(typeName, &type) || arrayCount < 1)
        {
            return Fail("cbuffer " + cbuffer_ + " member " + name +
                        ": an initial value is only supported for numeric variables");
        }
        const int components = type.components * arrayCount;
        CbufferDefault value{cbuffer_, name, {}};
        bool negative = false;
        int depth = 0;
        std::string_view token;
        while (true)
        {
            token = tokens_.Next();
            if (token.empty())
            {
                return Fail("cbuffer " + cbuffer_ + " member " + name + ": unterminated initial value");
            }
            if ((token == ";" || token == ",") && depth == 0)
            {
                if (token == ";")
                {
                    lastType_ = {};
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
            else
            {
                return Fail("cbuffer " + cbuffer_ + " member " + name +
                            ": the initial value must be a list of numbers, found '" + std::string(token) +
                            "'");
            }
        }
        const int count = static_cast<int>(value.bytes.size() / 4);
        if (count == 1 && components > 1)
        {
            const std::vector<uint8_t> one = value.bytes;
            for (int i = 1; i < components; ++i)
            {
                value.bytes.insert(value.bytes.end(), one.begin(), one.end());
            }
        }
        else if (count != components)
        {
            return Fail("cbuffer " + cbuffer_ + " member " + name + ": " + std::to_string(count) +
                        " initial values for " + std::to_string(components) + " components");
        }
        out_->push_back(std::move(value));
        return true;
    }

    HlslTokenizer& tokens_;
    std::string cbuffer_;
    std::string_view lastType_;
    std::vector<CbufferDefault>* out_;
    std::string* error_;
};

}  // namespace

bool CbufferDefaultParser::Parse(std::string_view text, std::vector<CbufferDefault>* out, std::string* error)
{
    HlslTokenizer tokens(text);
    for (std::string_view token = tokens.Next(); !token.empty(); token = tokens.Next())
    {
        if (token != "cbuffer")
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
        BlockParser block(tokens, name, out, error);
        if (!block.Run())
        {
            return false;
        }
    }
    return true;
}

}  // namespace Kiv::GpuShader
