#include "platform/gpu/shader/GlobalRedeclarationCheck.h"

#include <map>

#include "platform/gpu/shader/HlslTokenizer.h"

namespace Kiv::GpuShader
{

bool GlobalRedeclarationCheck::Check(std::string_view text, std::string* error)
{
    // Every file-level name with what declared it: its qualifiers, type and array sizes (a struct's name:
    // "struct"). The front end takes the same name again with the same declaration, so only a different
    // one is refused.
    std::map<std::string_view, std::string> declared;
    // Where a file-level statement is: at its qualifiers and type, at a declarator's name, after a name
    // (array sizes, or words the front end gives up on but still declares the name after).
    enum class Stage
    {
        Type,
        Name,
        AfterName
    };
    Stage stage = Stage::Type;
    std::string type;              // the statement's qualifiers and type, as the declarations' common start
    std::string declaration;       // the name being declared: its type and what follows the name so far
    std::string_view pending;      // that name, until the next token shows it is not a function's
    bool structStatement = false;  // the statement declares a struct: its body ends in declarators
    bool blockStatement = false;   // a cbuffer, tbuffer or namespace: its name is no variable's
    bool skipping = false;         // in a semantic, register or initial value, up to ',' or ';'
    int braces = 0;
    int nesting = 0;  // parentheses and brackets
    int angles = 0;   // a template type's arguments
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
        blockStatement = false;
        skipping = false;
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
            }
            continue;
        }
        if (!pending.empty() && stage == Stage::AfterName && token == "(" && declaration == type)
        {
            pending = {};  // a function's name
        }
        if (token == "{")
        {
            declare();
            ++braces;
            continue;
        }
        if (nesting > 0)
        {
            nesting += token == "(" || token == "[" ? 1 : token == ")" || token == "]" ? -1 : 0;
            if (!pending.empty())
            {
                declaration += token;  // an array size
            }
            continue;
        }
        if (token == ";")
        {
            declare();
            newStatement();
            continue;
        }
        if (token == "," && angles == 0)
        {
            declare();
            skipping = false;
            stage = stage == Stage::Type ? Stage::Type : Stage::Name;
            continue;
        }
        if (token == "(" || token == "[")
        {
            ++nesting;
            if (!pending.empty())
            {
                declaration += token;
            }
            continue;
        }
        if (skipping)
        {
            continue;
        }
        if (token == ":" || token == "=")
        {
            declare();
            skipping = true;
            continue;
        }
        if (stage == Stage::Type)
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
                blockStatement = true;
                skipping = true;  // up to the body
            }
            else if (HlslTokenizer::IsIdentifier(token))
            {
                if (structStatement)
                {
                    pending = token;  // the struct's name
                    declaration = "struct";
                    declare();
                    type = "struct " + std::string(token);
                    stage = Stage::Name;
                }
                else
                {
                    type += std::string(type.empty() ? "" : " ") + std::string(token);
                    stage = HlslTokenizer::IsQualifier(token) ? Stage::Type : Stage::Name;
                }
            }
            continue;
        }
        if (stage == Stage::Name && token == "<" && pending.empty())
        {
            angles = 1;
            type += token;
            stage = Stage::Type;
            continue;
        }
        if (stage == Stage::Name)
        {
            declare();
            if (HlslTokenizer::IsIdentifier(token) && !blockStatement)
            {
                pending = token;
                declaration = type;
            }
            stage = Stage::AfterName;
            continue;
        }
        if (!pending.empty())
        {
            declaration += " " + std::string(token);  // words after the name: the front end still declares it
        }
    }
    declare();
    return !failed;
}

}  // namespace Kiv::GpuShader
