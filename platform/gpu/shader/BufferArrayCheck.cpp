#include "platform/gpu/shader/BufferArrayCheck.h"

#include <algorithm>
#include <array>

#include "platform/gpu/shader/HlslTokenizer.h"

namespace Kiv::GpuShader
{
namespace
{

constexpr std::array<std::string_view, 6> BufferTypes = {
    "StructuredBuffer",        "RWStructuredBuffer", "AppendStructuredBuffer",
    "ConsumeStructuredBuffer", "ByteAddressBuffer",  "RWByteAddressBuffer",
};

}  // namespace

std::optional<std::string> BufferArrayCheck::Find(std::string_view preprocessed)
{
    HlslTokenizer tokens(preprocessed);
    for (std::string_view token = tokens.Next(); !token.empty(); token = tokens.Next())
    {
        if (std::find(BufferTypes.begin(), BufferTypes.end(), token) == BufferTypes.end())
        {
            continue;
        }
        const std::string_view type = token;
        token = tokens.Next();
        // The element type, whose own template arguments nest ("StructuredBuffer<vector<float, 4> >").
        for (int depth = token == "<" ? 1 : 0; depth > 0 && !token.empty();)
        {
            token = tokens.Next();
            depth += token == "<" ? 1 : (token == ">" ? -1 : 0);
        }
        if (token == ">")
        {
            token = tokens.Next();
        }
        // Each declarator of the declaration: "B[4]", or "One, Many[2]".
        while (HlslTokenizer::IsIdentifier(token))
        {
            const std::string_view name = token;
            token = tokens.Next();
            if (token == "[")
            {
                return "buffer " + std::string(name) + ": an array of " + std::string(type) +
                       " cannot be compiled here; declare each buffer on its own, at a register of its own";
            }
            // Past its register or initial value, to the next declarator or the end of the declaration.
            for (int depth = 0; !token.empty(); token = tokens.Next())
            {
                depth += token == "(" ? 1 : (token == ")" ? -1 : 0);
                if (depth < 0 || (depth == 0 && (token == "," || token == ";" || token == "{")))
                {
                    break;
                }
            }
            token = token == "," ? tokens.Next() : std::string_view{};
        }
    }
    return std::nullopt;
}

}  // namespace Kiv::GpuShader
