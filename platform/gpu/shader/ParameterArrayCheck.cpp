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

// Every '(', '[' and '{' closed by its own kind, in order, and none left open at the end: the front end
// crashes on some declarations whose array size is never closed ("const float d[" at the end of the text,
// "float3 f[6T = {...};" in a function body), and no valid text has unpaired brackets.
bool BracketsPair(std::string_view text, std::string* error)
{
    std::string open;
    HlslTokenizer tokens(text);
    for (std::string_view token = tokens.Next(); !token.empty(); token = tokens.Next())
    {
        const char c = token.size() == 1 ? token[0] : '\0';
        if (c == '(' || c == '[' || c == '{')
        {
            open.push_back(c);
            continue;
        }
        const char opener = c == ')' ? '(' : c == ']' ? '[' : c == '}' ? '{' : '\0';
        if (opener == '\0')
        {
            continue;
        }
        if (open.empty() || open.back() != opener)
        {
            *error = std::string("a '") + c + "' closes " +
                     (open.empty() ? std::string("nothing") : std::string("a '") + open.back() + "'");
            return false;
        }
        open.pop_back();
    }
    if (!open.empty())
    {
        *error = std::string("a '") + open.back() + "' is never closed";
        return false;
    }
    return true;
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
    // The parameters' own message first: it names the function and the parameter.
    return BracketsPair(text, error);
}

}  // namespace Kiv::GpuShader
