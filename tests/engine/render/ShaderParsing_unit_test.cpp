// Compiler message parsing, the HLSL type table and constant-buffer look-up: no device needed.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/core/math/Vector2.h"
#include "engine/core/math/Vector3.h"
#include "engine/core/math/Vector4.h"
#include "engine/render/HlslType.h"
#include "engine/render/ShaderDiagnostic.h"
#include "engine/render/ShaderInfo.h"

namespace
{

// Joins the seven fields with '|' in a fixed order, so a whole list of diagnostics can be compared
// as strings and a mismatch prints readably. The expected strings below rely on this order. A
// message without an end column shows -1 in the fourth place, as in
// "Light.hlsl|3|7|-1|warning|...".
std::string Describe(const ShaderDiagnostic& d)
{
    return d.file + "|" + std::to_string(d.line) + "|" + std::to_string(d.column) + "|" +
           std::to_string(d.endColumn) + "|" + d.severity + "|" + d.code + "|" + d.message;
}

TEST(ParseShaderDiagnostics, EveryMessageOfTheTextInOrder)
{
    struct Case
    {
        const char* text;
        // One Describe string per diagnostic, in the order of the text; an empty list means that
        // nothing in the text may count as a message.
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"C:/src/Deferred_PS.hlsl(12,5-9): error X3000: syntax error: unexpected token 'x'",
         {"C:/src/Deferred_PS.hlsl|12|5|9|error|X3000|syntax error: unexpected token 'x'"}},
        {"Light.hlsl(3,7): warning X3206: implicit truncation of vector type",
         {"Light.hlsl|3|7|-1|warning|X3206|implicit truncation of vector type"}},
        // The message ends with its line, before a carriage return; lines between messages that are not
        // messages are skipped.
        {"a.hlsl(1,2): error X3000: first\nnot a message\nb.hlsl(30,4-6):warning   X4000:  second\r\n",
         {"a.hlsl|1|2|-1|error|X3000|first", "b.hlsl|30|4|6|warning|X4000|second"}},
        // The file part is greedy within its line, so a folder with parentheses stays in the name.
        {"dir(1)/a.hlsl(4,2): error X1: m", {"dir(1)/a.hlsl|4|2|-1|error|X1|m"}},
        {"s.hlsl(2147483647,1): error X1: largest line", {"s.hlsl|2147483647|1|-1|error|X1|largest line"}},
        {"no messages here\n(1,2): error X1: no file\nx.hlsl(1,2): error x3000: lower-case code\n"
         "y.hlsl(1): error X1: no column\nz.hlsl(1,2): note X1: other severity",
         {}},
        {"", {}},
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> parsed;
        for (const ShaderDiagnostic& d : ParseShaderDiagnostics(c.text))
        {
            parsed.push_back(Describe(d));
        }
        // Comparing whole vectors also checks the count and the order, so an extra or repeated
        // diagnostic fails too.
        EXPECT_EQ(parsed, c.expected) << c.text;
    }
}

TEST(ParseShaderDiagnostics, NumbersBeyondTheIntRangeThrowOutOfRange)
{
    // Each text has just one number that does not fit, so each conversion is tested alone.
    // 2147483648 is one more than the largest line number accepted in the test above, and
    // 4294967296 is 2^32, which would become 0 if it were cut to 32 bits.
    const char* const texts[] = {
        "a.hlsl(2147483648,1): error X3000: line",
        "a.hlsl(1,99999999999): error X3000: column",
        "a.hlsl(1,2-4294967296): error X3000: end column",
    };
    for (const char* text : texts)
    {
        // A hand-written try block lets the message be checked as well as the type. ADD_FAILURE
        // does not leave the loop, so the remaining texts still run.
        try
        {
            ParseShaderDiagnostics(text);
            ADD_FAILURE() << "no exception for " << text;
        }
        catch (const std::out_of_range& error)
        {
            // The C++ standard does not fix what() for a failed std::stoi, so this holds the
            // parser to one wording whatever the standard library says.
            EXPECT_STREQ(error.what(), "stoi argument out of range") << text;
        }
    }
}

TEST(HlslTypeFromName, NamesMapToParameterTypesExactly)
{
    struct Case
    {
        const char* name;
        // typeid(void) is the answer for a name that is not in the table.
        std::type_index type;
    };
    const Case cases[] = {
        {"float", typeid(float)},
        {"int", typeid(int)},
        {"bool", typeid(bool)},
        {"dword", typeid(unsigned int)},
        {"float2", typeid(CommonUtilities::Vector2<float>)},
        {"float3", typeid(CommonUtilities::Vector3<float>)},
        {"float4", typeid(CommonUtilities::Vector4<float>)},
        {"int2", typeid(CommonUtilities::Vector2<int>)},
        {"int3", typeid(CommonUtilities::Vector3<int>)},
        {"int4", typeid(CommonUtilities::Vector4<int>)},
        // Not in the table: another letter case, types without a parameter type, nothing.
        {"Float3", typeid(void)},
        {"FLOAT", typeid(void)},
        {"uint", typeid(void)},
        {"float4x4", typeid(void)},
        {"float3 ", typeid(void)},
        {"", typeid(void)},
    };
    for (const Case& c : cases)
    {
        // The quotes in the failure text make the trailing blank of "float3 " and the empty name
        // visible.
        EXPECT_EQ(HlslTypeFromName(c.name), c.type) << '"' << c.name << '"';
    }
}

TEST(ShaderInfo, ConstantBuffersByExactName)
{
    ShaderInfo info;
    for (const char* name : {"FrameBuffer", "MaterialBuffer"})
    {
        ShaderConstantBufferInfo buffer;
        buffer.name = name;
        // Bind points start at 1 so that they differ from the positions 0 and 1; a look-up that
        // mixed up the two would fail.
        buffer.bindPoint = static_cast<std::uint32_t>(info.constantBuffers.size()) + 1;
        // The index stores the position the buffer is about to take, so this must run before
        // push_back; afterwards size() would point one past it.
        info.constantBufferIndex.emplace(name, info.constantBuffers.size());
        info.constantBuffers.push_back(buffer);
    }
    EXPECT_TRUE(info.HasConstantBuffer("MaterialBuffer"));
    EXPECT_EQ(info.GetConstantBuffer("MaterialBuffer").bindPoint, 2u);
    EXPECT_EQ(info.GetConstantBuffer("FrameBuffer").bindPoint, 1u);
    // A different letter case, a mere prefix and an empty name must all miss.
    for (const char* missing : {"materialbuffer", "Material", ""})
    {
        EXPECT_FALSE(info.HasConstantBuffer(missing)) << missing;
        // For the same names HasConstantBuffer answers false while GetConstantBuffer throws, so a
        // caller that is unsure of a name has to ask first or catch.
        try
        {
            info.GetConstantBuffer(missing);
            ADD_FAILURE() << "no exception for " << missing;
        }
        catch (const std::invalid_argument& error)
        {
            EXPECT_STREQ(error.what(), "That Constant Buffer does not exist in this Shader Info!");
        }
    }
}

}  // namespace
