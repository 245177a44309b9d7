#include "platform/gpu/shader/ParameterArrayCheck.h"

#include <cctype>

#include "platform/gpu/shader/HlslTokenizer.h"

namespace Kiv::GpuShader
{
namespace
{

bool IsIdentifier(std::string_view token)
{
    return !token.empty() && (std::isalpha(static_cast<unsigned char>(token[0])) || token[0] == '_');
}

// Decimal or hexadecimal digits with optional u/l suffixes ("4", "0x10", "3u").
bool IsIntegerLiteral(std::string_view token)
{
    const bool hex = token.size() > 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X');
    std::size_t i = hex ? 2 : 0;
    const std::size_t firstDigit = i;
    while (i < token.size() && (hex ? std::isxdigit(static_cast<unsigned char>(token[i])) != 0
                                    : std::isdigit(static_cast<unsigned char>(token[i])) != 0))
    {
        ++i;
    }
    if (i == firstDigit)
    {
        return false;
    }
    for (; i < token.size(); ++i)
    {
        const char c = token[i];
        if (c != 'u' && c != 'U' && c != 'l' && c != 'L')
        {
            return false;
        }
    }
    return true;
}

// Reads a parameter list from after its '(' to the matching ')'. Brackets count only at the list's own
// level and outside default values, where they can only be array sizes.
bool CheckParameterList(HlslTokenizer& tokens, std::string_view function, std::string* error)
{
    int depth = 1;
    bool defaultValue = false;
    std::string_view parameter;  // the last name met in the list: the parameter an array size follows
    for (std::string_view token = tokens.Next(); !token.empty(); token = tokens.Next())
    {
        if (token == "(")
        {
            ++depth;
        }
        else if (token == ")")
        {
            if (--depth == 0)
            {
                return true;
            }
        }
        else if (depth == 1 && token == ",")
        {
            defaultValue = false;
        }
        else if (depth == 1 && token == "=")
        {
            defaultValue = true;
        }
        else if (depth == 1 && !defaultValue && token == "[")
        {
            const std::string_view size = tokens.Next();
            const std::string_view close = tokens.Next();
            if (!(IsIdentifier(size) || IsIntegerLiteral(size)) || close != "]")
            {
                *error = "function " + std::string(function) + ": the array size of parameter " +
                         std::string(parameter) + " must be one number or name followed by ']'";
                return false;
            }
        }
        else if (depth == 1 && !defaultValue && IsIdentifier(token))
        {
            parameter = token;
        }
    }
    return true;  // an unclosed list is the front end's to report
}

}  // namespace

bool ParameterArrayCheck::Check(std::string_view text, std::string* error)
{
    HlslTokenizer tokens(text);
    // Braces open inside a function body, a cbuffer or an initial value, whose brackets are left alone.
    // Other braces (structs, namespaces) hold declarations, methods among them, read as at file level.
    int codeBraces = 0;
    int nesting = 0;  // parentheses and brackets of the statement (attributes, array sizes, registers)
    // Whether the statement so far rules out a function declaration: an '=' or ':' came before any '('
    // (a variable, a register binding), or its parameter list was read already.
    bool notFunction = false;
    std::string_view previous;
    for (std::string_view token = tokens.Next(); !token.empty(); previous = token, token = tokens.Next())
    {
        if (codeBraces > 0)
        {
            codeBraces += token == "{" ? 1 : token == "}" ? -1 : 0;
            notFunction = notFunction && codeBraces > 0;
        }
        else if (token == "{" || token == "}")
        {
            codeBraces = token == "{" && notFunction ? 1 : 0;
            notFunction = notFunction && codeBraces > 0;
            nesting = 0;
        }
        else if (token == "(" && nesting == 0 && !notFunction && IsIdentifier(previous))
        {
            if (!CheckParameterList(tokens, previous, error))
            {
                return false;
            }
            notFunction = true;
        }
        else if (token == "(" || token == "[")
        {
            ++nesting;
        }
        else if (token == ")" || token == "]")
        {
            nesting = nesting > 0 ? nesting - 1 : 0;
        }
        else if (nesting == 0 && (token == "=" || token == ":"))
        {
            notFunction = true;
        }
        else if (nesting == 0 && token == ";")
        {
            notFunction = false;
        }
    }
    return true;
}

}  // namespace Kiv::GpuShader
