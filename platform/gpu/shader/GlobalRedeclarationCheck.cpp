#include "platform/gpu/shader/GlobalRedeclarationCheck.h"

#include <cctype>
#include <map>

#include "platform/gpu/shader/HlslTokenizer.h"

namespace Kiv::GpuShader
{
namespace
{

// A word or a number: no operand of a value is followed directly by a word.
bool IsWordOrNumber(std::string_view token)
{
    return HlslTokenizer::IsIdentifier(token) ||
           (!token.empty() && (std::isdigit(static_cast<unsigned char>(token[0])) || token[0] == '.'));
}

}  // namespace

bool GlobalRedeclarationCheck::Check(std::string_view text, std::string* error)
{
    // Every file-level name with what declared it: its qualifiers, type and array sizes (a struct's name:
    // "struct"). The front end takes the same name again with the same declaration, so only a different
    // one is refused.
    std::map<std::string_view, std::string> declared;
    // Where a file-level statement is: at its qualifiers and type, at a declarator's name, or after one.
    // After a name the front end reads a word that follows a complete value, a semantic or another name as
    // one more declarator of the same type, with or without a ',' between ("float X : A S", "float X = 1 S").
    enum class Stage
    {
        Type,
        Name,
        Declarators
    };
    Stage stage = Stage::Type;
    std::string type;              // the statement's qualifiers and type, every declaration's start
    std::string declaration;       // the name being declared: its type and array sizes
    std::string_view pending;      // that name, declared once its declarator ends
    bool structStatement = false;  // the statement declares a struct: its body ends in declarators
    bool otherStatement = false;   // a function, cbuffer, tbuffer or namespace: no variables
    bool value = false;            // in an initial value, where words after operators belong to it
    std::string_view last;         // the previous token at file level
    int braces = 0;
    int nesting = 0;      // parentheses and brackets
    int angles = 0;       // a template type's arguments
    int annotations = 0;  // a declarator's annotation block ("<int a = 1;>")
    bool failed = false;

    const auto declare = [&]
    {
        if (pending.empty())
        {
            return;
        }
        const auto [found, added] = declared.try_emplace(pending, declaration);
        if (!added && found->second != declaration)
        {
            *error = "the global name " + std::string(pending) + " is declared again as another kind of " +
                     "variable: a name has one declaration at file level";
            failed = true;
        }
        pending = {};
    };
    const auto newStatement = [&]
    {
        stage = Stage::Type;
        type.clear();
        structStatement = false;
        otherStatement = false;
        value = false;
        angles = 0;
    };

    HlslTokenizer tokens(text);
    for (std::string_view token = tokens.Next(); !token.empty() && !failed; token = tokens.Next())
    {
        if (braces > 0)
        {
            braces += token == "{" ? 1 : token == "}" ? -1 : 0;
            if (braces == 0)
            {
                // A struct's body is followed by its variables; other bodies end their statement.
                const bool declarators = structStatement;
                const std::string structType = type;
                newStatement();
                if (declarators)
                {
                    stage = Stage::Name;
                    type = structType;
                }
                last = token;
            }
            continue;
        }
        if (nesting > 0)
        {
            nesting += token == "(" || token == "[" ? 1 : token == ")" || token == "]" ? -1 : 0;
            declaration += pending.empty() ? "" : std::string(token);  // an array size
            last = nesting == 0 ? token : last;
            continue;
        }
        if (annotations > 0)
        {
            annotations += token == "<" ? 1 : token == ">" ? -1 : 0;
            last = token;
            continue;
        }
        if (token == "{")
        {
            declare();
            ++braces;
        }
        else if (token == ";")
        {
            declare();
            newStatement();
        }
        else if (token == "," && angles == 0)
        {
            declare();
            value = false;
            stage = stage == Stage::Type ? Stage::Type : Stage::Name;
        }
        else if (token == "(" || token == "[")
        {
            if (token == "(" && !pending.empty() && last == pending)
            {
                pending = {};  // a function's name, followed by its parameters
                otherStatement = true;
            }
            declaration += pending.empty() ? "" : std::string(token);
            ++nesting;
        }
        else if (stage == Stage::Type)
        {
            if (angles > 0)
            {
                // A template type's arguments ("Texture2D<float4>", "vector<float, 4>"): the name follows.
                angles += token == "<" ? 1 : token == ">" ? -1 : 0;
                type += token;
                stage = angles == 0 ? Stage::Name : Stage::Type;
            }
            else if (token == "struct")
            {
                structStatement = true;
                type = "struct";
            }
            else if (token == "cbuffer" || token == "tbuffer" || token == "namespace")
            {
                otherStatement = true;
                stage = Stage::Declarators;
            }
            else if (HlslTokenizer::IsIdentifier(token) && structStatement)
            {
                pending = token;  // the struct's name
                declaration = "struct";
                declare();
                type = "struct " + std::string(token);
                stage = Stage::Name;
            }
            else if (HlslTokenizer::IsIdentifier(token))
            {
                type += std::string(type.empty() ? "" : " ") + std::string(token);
                stage = HlslTokenizer::IsQualifier(token) ? Stage::Type : Stage::Name;
            }
        }
        else if (stage == Stage::Name && token == "<")
        {
            angles = 1;
            type += token;
            stage = Stage::Type;
        }
        else if (stage == Stage::Name)
        {
            if (HlslTokenizer::IsIdentifier(token))
            {
                pending = token;
                declaration = type;
            }
            stage = Stage::Declarators;
        }
        else if (!otherStatement)
        {
            if (token == "<" && !pending.empty() && last == pending)
            {
                ++annotations;
            }
            else if (token == ":" || token == "=")
            {
                declare();
                value = token == "=";
            }
            else if (HlslTokenizer::IsIdentifier(token) && last != ":" &&
                     (IsWordOrNumber(last) || (!value && (last == ")" || last == "]" || last == ">"))))
            {
                // In a value a ')' may close a cast ("(float)A"); elsewhere it closes a register or an
                // array size, as ']' and an annotation's '>' do.
                // Another declarator: the front end reads it as one even without a ',' before it.
                declare();
                pending = token;
                declaration = type;
                value = false;
            }
        }
        last = token;
    }
    declare();
    return !failed;
}

}  // namespace Kiv::GpuShader
