#include "platform/gpu/shader/InOutDeclarationCheck.h"

#include <utility>
#include <vector>

#include "platform/gpu/shader/HlslTokenizer.h"

namespace Kiv::GpuShader
{
namespace
{

// The words the front end reads before a declaration's type, "typedef" among them.
bool IsPreQualifier(std::string_view word)
{
    return HlslTokenizer::IsOneOf(
        word,
        " in out inout uniform const static extern volatile precise shared groupshared linear "
        "centroid sample nointerpolation noperspective row_major column_major globallycoherent "
        "inline layout point line triangle lineadj triangleadj typedef ");
}

bool IsGeometryPrimitive(std::string_view word)
{
    return HlslTokenizer::IsOneOf(word, " point line triangle lineadj triangleadj ");
}

bool IsStreamOutput(std::string_view word)
{
    return HlslTokenizer::IsOneOf(word, " PointStream LineStream TriangleStream ");
}

// How the words of a bracket are read.
enum class Scope
{
    Declarations,  // the file, a namespace, an annotation: every statement is a declaration
    Members,       // a struct's or a cbuffer's members, where inputs and outputs are taken
    Code,          // a function body, an initial value: a statement may be a declaration
    Parameters     // parentheses outside code: parameter lists, attributes, registers
};

struct Bracket
{
    Scope scope;
    char closer;
    // The statement read so far at this bracket's level.
    bool assigned = false;   // an '=' came: a '{' opens an initial value
    bool block = false;      // "struct", "class", "interface", "cbuffer" or "tbuffer" came
    bool call = false;       // after it, a '(' followed a name other than a register's
    bool nameSpace = false;  // "namespace" came
    int angles = 0;          // an annotation's own template types

    void NewStatement()
    {
        assigned = false;
        block = false;
        call = false;
        nameSpace = false;
    }
};

class Reader
{
public:
    explicit Reader(std::string_view text)
    {
        HlslTokenizer tokenizer(text);
        for (std::string_view token = tokenizer.Next(); !token.empty(); token = tokenizer.Next())
        {
            tokens_.push_back(token);
        }
        FindAnnotations();
        FindClosingParentheses();
    }

    bool Check(std::string* error)
    {
        std::vector<Bracket> open{Bracket{Scope::Declarations, '\0'}};
        for (std::size_t i = 0; i < tokens_.size(); ++i)
        {
            const std::string_view token = tokens_[i];
            Bracket& bracket = open.back();
            const bool declares = bracket.scope == Scope::Declarations || bracket.scope == Scope::Code;
            if (declares && StartsDeclaration(i) && !CheckDeclaration(i, error))
            {
                return false;
            }
            if (token == "(")
            {
                const std::string_view before = i > 0 ? tokens_[i - 1] : std::string_view();
                bracket.call = bracket.call || (bracket.block && HlslTokenizer::IsIdentifier(before) &&
                                                before != "register" && before != "packoffset");
                open.push_back(Bracket{bracket.scope == Scope::Code ? Scope::Code : Scope::Parameters, ')'});
            }
            else if (token == "{")
            {
                open.push_back(Bracket{Opens(bracket), '}'});
            }
            else if ((token == ")" || token == "}") && open.size() > 1 && bracket.closer == token[0])
            {
                open.pop_back();
                if (token == "}")
                {
                    open.back().NewStatement();
                }
            }
            else if (token == "<" && bracket.closer == '>')
            {
                ++bracket.angles;
            }
            else if (token == ">" && bracket.closer == '>')
            {
                if (bracket.angles-- == 0)
                {
                    open.pop_back();
                }
            }
            else if (token == "<" &&
                     (bracket.scope == Scope::Members || bracket.scope == Scope::Parameters) &&
                     annotation_[i])
            {
                open.push_back(Bracket{Scope::Declarations, '>'});
            }
            else if (token == ";")
            {
                bracket.NewStatement();
            }
            else if (token == "=")
            {
                bracket.assigned = true;
            }
            else if (token == "namespace")
            {
                bracket.nameSpace = true;
            }
            else if (HlslTokenizer::IsOneOf(token, " struct class interface cbuffer tbuffer "))
            {
                bracket.block = true;
            }
        }
        return true;
    }

private:
    // The scope of a '{' opened in the statement read so far at the level of outer.
    static Scope Opens(const Bracket& outer)
    {
        if (outer.scope == Scope::Parameters)
        {
            return Scope::Parameters;
        }
        if (outer.assigned)
        {
            return Scope::Code;
        }
        if (outer.nameSpace)
        {
            return Scope::Declarations;
        }
        return outer.block && !outer.call ? Scope::Members : Scope::Code;
    }

    // Marks every '<' that holds a ';' before its '>' and before any brace: an annotation's declarations,
    // not a template's arguments or a comparison. One pass: a ';' counts for every '<' still open, a brace
    // ends them all.
    void FindAnnotations()
    {
        annotation_.assign(tokens_.size(), false);
        std::vector<std::pair<std::size_t, std::size_t>> open;  // a '<' and the ';' counted before it
        std::size_t semicolons = 0;
        const auto close = [&](const std::pair<std::size_t, std::size_t>& angle)
        { annotation_[angle.first] = semicolons > angle.second; };
        for (std::size_t i = 0; i < tokens_.size(); ++i)
        {
            const std::string_view token = tokens_[i];
            if (token == "<")
            {
                open.emplace_back(i, semicolons);
            }
            else if (token == ";")
            {
                ++semicolons;
            }
            else if (token == ">" && !open.empty())
            {
                close(open.back());
                open.pop_back();
            }
            else if (token == "{" || token == "}")
            {
                for (const auto& angle : open)
                {
                    close(angle);
                }
                open.clear();
            }
        }
        for (const auto& angle : open)
        {
            close(angle);
        }
    }

    // For every '(', the index of its ')' (the last token when it has none).
    void FindClosingParentheses()
    {
        closing_.assign(tokens_.size(), tokens_.empty() ? 0 : tokens_.size() - 1);
        std::vector<std::size_t> open;
        for (std::size_t i = 0; i < tokens_.size(); ++i)
        {
            if (tokens_[i] == "(")
            {
                open.push_back(i);
            }
            else if (tokens_[i] == ")" && !open.empty())
            {
                closing_[open.back()] = i;
                open.pop_back();
            }
        }
    }

    // The first qualifier of a declaration, or a stream output type that no qualifier comes before.
    bool StartsDeclaration(std::size_t at) const
    {
        const std::string_view token = tokens_[at];
        return (IsPreQualifier(token) || IsStreamOutput(token)) &&
               (at == 0 || !IsPreQualifier(tokens_[at - 1]));
    }

    // Skips a bracket that opens at `at` and its contents; returns the index after its closer.
    std::size_t SkipBracket(std::size_t at, std::string_view opener, std::string_view closer) const
    {
        int depth = 0;
        for (std::size_t i = at; i < tokens_.size(); ++i)
        {
            depth += tokens_[i] == opener ? 1 : tokens_[i] == closer ? -1 : 0;
            if (depth == 0)
            {
                return i + 1;
            }
        }
        return tokens_.size();
    }

    bool CheckDeclaration(std::size_t start, std::string* error) const
    {
        bool inOut = false;
        std::size_t i = start;
        for (; i < tokens_.size() && IsPreQualifier(tokens_[i]); ++i)
        {
            inOut = inOut || HlslTokenizer::IsOneOf(tokens_[i], " in out inout ") ||
                    IsGeometryPrimitive(tokens_[i]);
            if (tokens_[i] == "layout" && i + 1 < tokens_.size() && tokens_[i + 1] == "(")
            {
                i = closing_[i + 1];
            }
        }
        inOut = inOut || (i < tokens_.size() && IsStreamOutput(tokens_[i]));
        if (!inOut)
        {
            return true;
        }
        // The type, for the message: a struct declared in place, or a word with its template arguments.
        if (i < tokens_.size() && (tokens_[i] == "struct" || tokens_[i] == "class"))
        {
            for (++i; i < tokens_.size() && tokens_[i] != "{" && tokens_[i] != ";"; ++i)
            {
            }
            if (i < tokens_.size() && tokens_[i] == "{")
            {
                i = SkipBracket(i, "{", "}");
            }
        }
        else if (i < tokens_.size() && HlslTokenizer::IsIdentifier(tokens_[i]))
        {
            ++i;
            if (i < tokens_.size() && tokens_[i] == "<")
            {
                i = SkipBracket(i, "<", ">");
            }
        }
        std::string quoted;
        for (std::size_t t = start; t < i && t < start + 8; ++t)
        {
            quoted += (quoted.empty() ? "" : " ") + std::string(tokens_[t]);
        }
        *error =
            "the declaration \"" + quoted +
            "\" makes an input or output outside a parameter list: only parameters take in, out, inout, a "
            "geometry primitive or a stream output type";
        return false;
    }

    std::vector<std::string_view> tokens_;
    std::vector<bool> annotation_;  // per token: a '<' that opens an annotation
    std::vector<std::size_t> closing_;
};

}  // namespace

bool InOutDeclarationCheck::Check(std::string_view text, std::string* error)
{
    return Reader(text).Check(error);
}

}  // namespace Kiv::GpuShader
