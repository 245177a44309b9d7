#include "platform/gpu/shader/ParameterListCheck.h"

#include <cctype>

#include "platform/gpu/shader/HlslTokenizer.h"

namespace Kiv::GpuShader
{
namespace
{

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

// One parameter's qualifiers, type and name: its tokens up to an array size, a semantic or a default value.
// A struct declared in place ("struct T { ... } t") counts as its closing brace; the tokens of a template
// type ("vector<float, 4>") count as they come, so that the type ends with '>'.
class Declarator
{
public:
    // Takes a token of the parameter at the list's own level (ignored once the declarator has ended).
    void Add(std::string_view token)
    {
        if (ended_)
        {
            return;
        }
        if (braces_ > 0)
        {
            braces_ += token == "{" ? 1 : token == "}" ? -1 : 0;
            if (braces_ == 0)
            {
                Push(token);
            }
            return;
        }
        if (token == "{")
        {
            ++braces_;
            text_ += " {...";
            return;
        }
        angles_ += token == "<" ? 1 : token == ">" && angles_ > 0 ? -1 : 0;
        Push(token);
    }
    // An array size, a semantic or a default value begins.
    void End() { ended_ = true; }
    // True while a ',' belongs to the type ("vector<float, 4>", a struct's members) rather than the list.
    bool InsideType() const { return !ended_ && (angles_ > 0 || braces_ > 0); }
    bool InsideBraces() const { return braces_ > 0; }

    // A name follows the type: the last token is a word and the one before it ends a type. A qualifier's
    // word after the type is a name too ("float4 sample" is taken; the front end reports the others).
    bool Named() const
    {
        return HlslTokenizer::IsIdentifier(last_) &&
               (beforeLast_ == ">" || beforeLast_ == "}" ||
                (HlslTokenizer::IsIdentifier(beforeLast_) && !HlslTokenizer::IsQualifier(beforeLast_)));
    }
    // Tokens that may be a declaration at all: the front end reports anything else (a stray number) itself.
    bool Declares() const { return HlslTokenizer::IsIdentifier(first_); }
    bool IsLoneVoid() const { return count_ == 1 && first_ == "void"; }
    const std::string& Text() const { return text_; }

private:
    void Push(std::string_view token)
    {
        first_ = count_ == 0 ? token : first_;
        beforeLast_ = last_;
        last_ = token;
        ++count_;
        constexpr std::size_t MaxText = 60;  // enough to recognise the parameter in the message
        if (text_.size() < MaxText)
        {
            const bool tight =
                text_.empty() || token == "," || token == "<" || token == ">" || text_.back() == '<';
            text_ += tight ? "" : " ";
            text_ += token;
        }
    }

    std::string_view first_;
    std::string_view beforeLast_;
    std::string_view last_;
    std::string text_;
    int count_ = 0;
    int angles_ = 0;
    int braces_ = 0;
    bool ended_ = false;
};

// Reads a parameter list from after its '(' to the matching ')'. Brackets count only at the list's own
// level and outside default values, where they can only be array sizes. The parameters of a function
// named like the entry point (entryPoint; empty for functions inside a struct or namespace) must have names.
bool CheckParameterList(HlslTokenizer& tokens, std::string_view function, std::string_view entryPoint,
                        std::string* error)
{
    int depth = 1;
    bool defaultValue = false;
    std::string_view parameter;  // the last name met in the list: the parameter an array size follows
    Declarator declarator;
    int index = 1;
    // The parameter just read, when the list ends or goes on.
    const auto checkName = [&](bool last)
    {
        if (entryPoint.empty() || function != entryPoint || !declarator.Declares() || declarator.Named() ||
            (last && index == 1 && declarator.IsLoneVoid()))
        {
            return true;
        }
        *error = "function " + std::string(function) + ": parameter " + std::to_string(index) + " (" +
                 declarator.Text() +
                 ") has no name; every parameter of a function named like the entry point needs one";
        return false;
    };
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
                return checkName(true);
            }
        }
        else if (depth != 1)
        {
            continue;
        }
        else if (token == "," && !declarator.InsideType())
        {
            if (!checkName(false))
            {
                return false;
            }
            defaultValue = false;
            declarator = Declarator();
            ++index;
        }
        else if (token == "=" && !declarator.InsideBraces())
        {
            defaultValue = true;
            declarator.End();
        }
        else if (token == ":" && !declarator.InsideBraces())
        {
            declarator.End();
        }
        else if (!defaultValue && token == "[")
        {
            const std::string_view size = tokens.Next();
            const std::string_view close = tokens.Next();
            if (!(HlslTokenizer::IsIdentifier(size) || IsIntegerLiteral(size)) || close != "]")
            {
                *error = "function " + std::string(function) + ": the array size of parameter " +
                         std::string(parameter) + " must be one number or name followed by ']'";
                return false;
            }
            if (!declarator.InsideBraces())
            {
                declarator.End();
            }
        }
        else
        {
            declarator.Add(token);
            if (!defaultValue && HlslTokenizer::IsIdentifier(token))
            {
                parameter = token;
            }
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

bool ParameterListCheck::Check(std::string_view text, std::string_view entryPoint, std::string* error)
{
    HlslTokenizer tokens(text);
    // Braces open inside a function body, a cbuffer or an initial value, whose brackets are left alone.
    // Other braces (structs, namespaces) hold declarations, methods among them, read as at file level.
    int codeBraces = 0;
    int declarationBraces = 0;  // the functions declared inside a struct or a namespace are not entry points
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
            declarationBraces += token == "}" ? -1 : codeBraces == 0 ? 1 : 0;
            notFunction = notFunction && codeBraces > 0;
            nesting = 0;
        }
        else if (token == "(" && nesting == 0 && !notFunction && HlslTokenizer::IsIdentifier(previous))
        {
            if (!CheckParameterList(tokens, previous,
                                    declarationBraces <= 0 ? entryPoint : std::string_view(), error))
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
