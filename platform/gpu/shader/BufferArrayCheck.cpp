#include "platform/gpu/shader/BufferArrayCheck.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <vector>

#include "platform/gpu/shader/HlslTokenizer.h"

namespace Kiv::GpuShader
{
namespace
{

constexpr std::array<std::string_view, 6> BufferTypes = {
    "StructuredBuffer",        "RWStructuredBuffer", "AppendStructuredBuffer",
    "ConsumeStructuredBuffer", "ByteAddressBuffer",  "RWByteAddressBuffer",
};

// What a type name stands for: one of the buffer types, or an array of it.
struct BufferType
{
    std::string_view type;  // as HLSL names it: "RWStructuredBuffer"
    bool array = false;
    bool builtIn = false;  // written with its element type in angle brackets
};

// One open brace: a struct's body or any other block.
struct Brace
{
    bool structBody = false;
    std::string_view structName;  // empty for an unnamed struct
};

class Scanner
{
public:
    explicit Scanner(std::string_view text) : tokens_(text) {}

    std::optional<std::string> Run()
    {
        std::string_view token = tokens_.Next();
        while (!token.empty())
        {
            if (const std::optional<BufferType> type = TypeOf(token))
            {
                // The declarators leave the token they stopped at to be looked at here.
                if (std::optional<std::string> refusal = Declarators(*type, &token))
                {
                    return refusal;
                }
                continue;
            }
            Track(token);
            token = tokens_.Next();
        }
        return std::nullopt;
    }

private:
    std::optional<BufferType> TypeOf(std::string_view token) const
    {
        if (std::find(BufferTypes.begin(), BufferTypes.end(), token) != BufferTypes.end())
        {
            return BufferType{token, false, true};
        }
        const auto alias = aliases_.find(token);
        return alias != aliases_.end() ? std::optional<BufferType>(alias->second) : std::nullopt;
    }

    // The braces a declaration sits in, and whether it is a typedef's.
    void Track(std::string_view token)
    {
        if (token == "struct" || token == "class")
        {
            structPending_ = true;
            structName_ = {};
        }
        else if (structPending_ && structName_.empty() && HlslTokenizer::IsIdentifier(token))
        {
            structName_ = token;
        }
        else if (token == "{")
        {
            braces_.push_back({structPending_, structPending_ ? structName_ : std::string_view{}});
            structPending_ = false;
        }
        else if (token == "}")
        {
            if (!braces_.empty())
            {
                braces_.pop_back();
            }
        }
        else if (token == ";")
        {
            structPending_ = false;  // "struct S s;": no body follows
            if (typedefDepth_ == braces_.size())
            {
                typedefDepth_.reset();
            }
        }
        else if (token == "(" || token == ")")
        {
            structPending_ = false;  // a parameter "struct S s": no body follows
        }
        else if (token == "typedef")
        {
            typedefDepth_ = braces_.size();
        }
    }

    static std::string ArrayRefusal(const std::string& name, const BufferType& type)
    {
        return "buffer " + name + ": an array of " + std::string(type.type) +
               " cannot be compiled here; declare each buffer on its own, at a register of its own";
    }

    // The declarators after a buffer type, *token being the type: "B[4]", or "One, Many[2]". Leaves *token
    // at the first token it did not take (the end of the declaration, or the type of the next parameter).
    std::optional<std::string> Declarators(const BufferType& type, std::string_view* token)
    {
        std::string_view next = tokens_.Next();
        if (type.builtIn && next == "<")
        {
            // The element type, whose own template arguments nest ("StructuredBuffer<vector<float, 4> >").
            for (int depth = 1; depth > 0 && !next.empty();)
            {
                next = tokens_.Next();
                depth += next == "<" ? 1 : (next == ">" ? -1 : 0);
            }
            next = tokens_.Next();
        }
        const bool inTypedef = typedefDepth_ == braces_.size();
        const Brace* inside = braces_.empty() ? nullptr : &braces_.back();
        while (HlslTokenizer::IsIdentifier(next) && !TypeOf(next))
        {
            const std::string_view name = next;
            next = tokens_.Next();
            const bool array = type.array || next == "[";
            if (inTypedef)
            {
                aliases_[name] = {type.type, array, false};
            }
            else if (inside != nullptr && inside->structBody)
            {
                const std::string member =
                    (inside->structName.empty() ? std::string() : std::string(inside->structName) + ".") +
                    std::string(name);
                return array ? ArrayRefusal(member, type)
                             : "buffer " + member + ": the struct's " + std::string(type.type) +
                                   " cannot be compiled here; declare each buffer on its own, outside any "
                                   "struct";
            }
            else if (array)
            {
                return ArrayRefusal(std::string(name), type);
            }
            // Past its dimensions, register or initial value, to the next declarator or the end of the
            // declaration; a buffer type there starts the next parameter's declaration.
            for (int depth = 0; !next.empty() && !TypeOf(next); next = tokens_.Next())
            {
                depth += next == "(" ? 1 : (next == ")" ? -1 : 0);
                if (depth < 0 || (depth == 0 && (next == "," || next == ";" || next == "{" || next == "}")))
                {
                    break;
                }
            }
            if (next != ",")
            {
                break;
            }
            next = tokens_.Next();
        }
        *token = next;
        return std::nullopt;
    }

    HlslTokenizer tokens_;
    std::unordered_map<std::string_view, BufferType> aliases_;  // typedef names of buffer types
    std::vector<Brace> braces_;
    bool structPending_ = false;  // "struct" seen, its body not yet opened
    std::string_view structName_;
    std::optional<size_t> typedefDepth_;  // the braces round the typedef being declared
};

}  // namespace

std::optional<std::string> BufferArrayCheck::Find(std::string_view preprocessed)
{
    return Scanner(preprocessed).Run();
}

}  // namespace Kiv::GpuShader
