#include "platform/gpu/shader/ConditionalOperandCheck.h"

#include <set>
#include <vector>

#include "platform/gpu/shader/HlslTokenizer.h"

namespace Kiv::GpuShader
{
namespace
{

// Words after which a name is an expression, not a declaration.
bool StartsAnExpression(std::string_view word)
{
    return word == "return" || word == "case" || word == "else";
}

// Tokens that make a name part of a larger operand (a member, an element, a call, an operation): the front
// end reports an unknown name there. After anything else (the end of a statement or a list, another word,
// characters it skips) it crashes.
bool ContinuesAnOperand(std::string_view token)
{
    return token.size() == 1 && std::string_view(".[(+-*/%&|^<>=!?").find(token[0]) != std::string_view::npos;
}

}  // namespace

bool ConditionalOperandCheck::Check(std::string_view text, std::string* error)
{
    std::vector<std::string_view> tokens;
    HlslTokenizer tokenizer(text);
    for (std::string_view token = tokenizer.Next(); !token.empty(); token = tokenizer.Next())
    {
        tokens.push_back(token);
    }

    // Variables, not functions: a function's name is followed by its parameters.
    std::set<std::string_view> declared;
    for (std::size_t i = 1; i < tokens.size(); ++i)
    {
        const std::string_view before = tokens[i - 1];
        if (HlslTokenizer::IsIdentifier(tokens[i]) && (i + 1 == tokens.size() || tokens[i + 1] != "(") &&
            ((HlslTokenizer::IsIdentifier(before) && !StartsAnExpression(before)) || before == ">" ||
             before == "}" || before == ","))
        {
            declared.insert(tokens[i]);
        }
    }

    // '?' still waiting for their ':', per bracket depth: a ':' elsewhere is a semantic, a register, a
    // label or a base type.
    std::vector<int> open{0};
    for (std::size_t i = 0; i < tokens.size(); ++i)
    {
        const std::string_view token = tokens[i];
        if (token == "(" || token == "[" || token == "{")
        {
            open.push_back(0);
        }
        else if ((token == ")" || token == "]" || token == "}") && open.size() > 1)
        {
            open.pop_back();
        }
        else if (token == "?")
        {
            ++open.back();
        }
        else if (token == ":" && open.back() > 0)
        {
            --open.back();
            // The last operand, without the parentheses around it.
            std::size_t first = i + 1;
            std::size_t parentheses = 0;
            while (first < tokens.size() && tokens[first] == "(")
            {
                ++first;
                ++parentheses;
            }
            if (first >= tokens.size() || !HlslTokenizer::IsIdentifier(tokens[first]) ||
                tokens[first] == "true" || tokens[first] == "false" || declared.contains(tokens[first]))
            {
                continue;
            }
            std::size_t after = first + 1;
            for (std::size_t closed = 0;
                 closed < parentheses && after < tokens.size() && tokens[after] == ")"; ++closed)
            {
                ++after;
            }
            if (after >= tokens.size() || !ContinuesAnOperand(tokens[after]))
            {
                *error = "the conditional expression's last operand " + std::string(tokens[first]) +
                         " is not declared";
                return false;
            }
        }
    }
    return true;
}

}  // namespace Kiv::GpuShader
