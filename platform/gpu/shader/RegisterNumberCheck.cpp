#include "platform/gpu/shader/RegisterNumberCheck.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <unordered_map>

#include "platform/gpu/shader/HlslIntegerExpression.h"
#include "platform/gpu/shader/HlslTokenizer.h"
#include "platform/gpu/shader/SaturatingCount.h"
#include "platform/gpu/shader/ShaderLimits.h"
#include "platform/gpu/shader/SlotClass.h"

namespace Kiv::GpuShader
{
namespace
{

// The first number the front end cannot hold: its 16 bits all set mean "no register".
constexpr uint64_t FirstBeyondFrontEnd = 0xFFFF;

// What a declaration's type says about the kind of resource, as far as the slot limit's wording needs it.
enum class TypeKind
{
    Unknown,     // another type, or none the declaration names
    Texture,     // a texture of any dimension, RW or not
    Structured,  // a structured or byte-address buffer
    TBuffer,
};

// Whether the token is a type of resource, and the kind the wording needs: a texture (for u, where a typed
// buffer is a buffer), a structured or byte-address buffer (for t, where a typed buffer is a texture) or a
// tbuffer.
std::optional<TypeKind> KindOfType(std::string_view token)
{
    if (token == "tbuffer")
    {
        return TypeKind::TBuffer;
    }
    if (token == "AppendStructuredBuffer" || token == "ConsumeStructuredBuffer")
    {
        return TypeKind::Structured;
    }
    for (const std::string_view prefix : {"RW", "RasterizerOrdered"})
    {
        if (token.starts_with(prefix))
        {
            token.remove_prefix(prefix.size());
            break;
        }
    }
    constexpr std::string_view Textures[] = {"Texture1D",      "Texture1DArray", "Texture2D",
                                             "Texture2DArray", "Texture2DMS",    "Texture2DMSArray",
                                             "Texture3D",      "TextureCube",    "TextureCubeArray"};
    for (const std::string_view texture : Textures)
    {
        if (token == texture)
        {
            return TypeKind::Texture;
        }
    }
    if (token == "StructuredBuffer" || token == "ByteAddressBuffer")
    {
        return TypeKind::Structured;
    }
    // A type that starts another declaration in a list of parameters.
    if (token == "Buffer" || token == "SamplerState" || token == "SamplerComparisonState" ||
        token == "ConstantBuffer" || token == "cbuffer")
    {
        return TypeKind::Unknown;
    }
    return std::nullopt;
}

// "texture t" as the slot limit names a resource of the class: by the kind the code makes of it (a typed
// buffer read through t is a texture to the code, one written through u a buffer).
std::string KindWord(char letter, TypeKind kind)
{
    switch (letter)
    {
        case 'b':
            return "cbuffer";
        case 's':
            return "sampler";
        case 't':
            return kind == TypeKind::TBuffer ? "tbuffer"
                                             : (kind == TypeKind::Structured ? "buffer" : "texture");
        default:
            return kind == TypeKind::Texture ? "texture" : "buffer";
    }
}

const SlotClass* ClassOf(char letter)
{
    switch (letter)
    {
        case 'b':
            return &SlotClasses::ConstantBuffers;
        case 't':
            return &SlotClasses::ShaderResources;
        case 's':
            return &SlotClasses::Samplers;
        case 'u':
            return &SlotClasses::UnorderedAccessViews;
        default:
            return nullptr;
    }
}

class RegisterScanner
{
public:
    explicit RegisterScanner(std::string_view text) : tokens_(text) {}

    std::optional<std::string> Run()
    {
        std::string_view previous;
        for (std::string_view token = tokens_.Next(); !token.empty(); token = tokens_.Next())
        {
            if (previous == ":" && (token == "register" || token == "packoffset"))
            {
                if (std::optional<std::string> refusal = Register())
                {
                    return refusal;
                }
                previous = ")";
                continue;
            }
            Track(previous, token);
            previous = token;
        }
        return std::nullopt;
    }

private:
    // The declarator a register belongs to, the type it was declared with, and the typedefs of those types.
    void Track(std::string_view previous, std::string_view token)
    {
        if (token == ";" || token == "{" || token == "}" || token == "(")
        {
            if (token == ";" && inTypedef_ && type_ != TypeKind::Unknown)
            {
                aliases_[name_] = type_;
            }
            inTypedef_ = inTypedef_ && token != ";";
            type_ = TypeKind::Unknown;
        }
        else if (token == "typedef")
        {
            inTypedef_ = true;
        }
        else if (token == "[" || token == "]")
        {
            brackets_ = token == "[" ? brackets_ + 1 : std::max(brackets_ - 1, 0);
        }
        // Neither an array's size nor a semantic (after ':') is a name.
        else if (HlslTokenizer::IsIdentifier(token) && previous != ":" && brackets_ == 0)
        {
            const auto alias = aliases_.find(token);
            if (alias != aliases_.end())
            {
                type_ = alias->second;
            }
            else if (const std::optional<TypeKind> kind = KindOfType(token))
            {
                type_ = *kind;
            }
            else
            {
                name_ = token;
            }
        }
    }

    // "( [profile ,] t3 [ [2] ] [, space1] )" after "register"; reads through the closing parenthesis.
    std::optional<std::string> Register()
    {
        if (tokens_.Next() != "(")
        {
            return std::nullopt;  // the front end says what is wrong
        }
        std::string_view desc = tokens_.Next();
        std::string_view next = tokens_.Next();
        if (desc.size() > 1 && !std::isdigit(static_cast<unsigned char>(desc[1])) && next == ",")
        {
            desc = tokens_.Next();  // that was the profile
            next = tokens_.Next();
        }
        uint64_t offset = 0;
        if (next == "[")
        {
            offset = HlslIntegerExpression::ReadLiteral(tokens_.Next()).value_or(0);
            next = tokens_.Next();
        }
        while (!next.empty() && next != ")")
        {
            next = tokens_.Next();
        }
        const char letter =
            desc.empty() ? '\0' : static_cast<char>(std::tolower(static_cast<unsigned char>(desc[0])));
        const SlotClass* slots = ClassOf(letter);
        size_t digits = 1;
        while (digits < desc.size() && std::isdigit(static_cast<unsigned char>(desc[digits])))
        {
            ++digits;
        }
        if (digits == 1 || (slots == nullptr && letter != 'c'))
        {
            return std::nullopt;
        }
        // The number as written, beyond 64 bits too.
        std::string_view written = desc.substr(1, digits - 1);
        while (written.size() > 1 && written[0] == '0')
        {
            written.remove_prefix(1);
        }
        uint64_t number = 0;
        for (const char d : written)
        {
            number = SaturatingAdd(SaturatingMul(number, 10), static_cast<uint64_t>(d - '0'));
        }
        number = SaturatingAdd(number, offset);
        if (letter == 'c')
        {
            return Constant(number, written);
        }
        if (number < FirstBeyondFrontEnd)
        {
            return std::nullopt;
        }
        const std::string slot =
            number == SaturatedCount ? slots->letter + std::string(written) : slots->Slot(number);
        return KindWord(letter, type_) + " " + std::string(name_) + ": it takes slot " + slot + "; " +
               slots->Stage();
    }

    // A constant placed in its buffer ("packoffset(c4096)", a loose "register(c4096)"): the front end
    // multiplies the number by 16 in 32 bits, so from c268435456 on the place wraps round onto the buffer's
    // first constants; any place past the buffer's 4096 constants is refused, as Direct3D's compiler does.
    std::optional<std::string> Constant(uint64_t number, std::string_view written) const
    {
        constexpr uint64_t constants = ShaderLimits::ConstantBufferRegisters;
        if (number < constants)
        {
            return std::nullopt;
        }
        const std::string place =
            number == SaturatedCount ? "c" + std::string(written) : "c" + std::to_string(number);
        return "constant " + std::string(name_) + ": it is placed at " + place +
               "; a constant buffer holds at most " + std::to_string(constants) +
               " 16-byte constants (c0 to c" + std::to_string(constants - 1) + ")";
    }

    HlslTokenizer tokens_;
    std::unordered_map<std::string_view, TypeKind> aliases_;  // typedef names of resource types
    std::string_view name_;
    TypeKind type_ = TypeKind::Unknown;
    bool inTypedef_ = false;
    int brackets_ = 0;
};

}  // namespace

std::optional<std::string> RegisterNumberCheck::Find(std::string_view preprocessed)
{
    return RegisterScanner(preprocessed).Run();
}

}  // namespace Kiv::GpuShader
