/*
 * Picks compiler messages out of a text with one regular expression and turns each match into a
 * record. Text that does not fit the pattern is skipped.
 */
#include "engine/render/ShaderDiagnostic.h"

#include <regex>
#include <stdexcept>
#include <string>

namespace
{

// The message names the conversion the way callers already match on, whatever the standard library's
// own wording is.
std::int32_t ToInt32(const std::string& digits)
{
    // The pattern passes digits only, so overflow is the failure to expect; it leaves
    // ParseShaderDiagnostics as an exception.
    try
    {
        return std::stoi(digits);
    }
    catch (const std::out_of_range&)
    {
        throw std::out_of_range("stoi argument out of range");
    }
}

}  // namespace

std::vector<ShaderDiagnostic> ParseShaderDiagnostics(std::string_view text)
{
    static const std::regex pattern(
        R"((.+)\((\d+),(\d+)(?:-(\d+))?\):\s*(error|warning)\s*([A-Z0-9]+):\s*(.+))", std::regex::ECMAScript);
    std::vector<ShaderDiagnostic> diagnostics;
    using Iterator = std::regex_iterator<std::string_view::const_iterator>;
    for (Iterator match(text.begin(), text.end(), pattern), end; match != end; ++match)
    {
        const auto& m = *match;
        ShaderDiagnostic diagnostic;
        diagnostic.file = m[1].str();
        diagnostic.line = ToInt32(m[2].str());
        diagnostic.column = ToInt32(m[3].str());
        diagnostic.endColumn = m[4].matched ? ToInt32(m[4].str()) : -1;
        diagnostic.severity = m[5].str();
        diagnostic.code = m[6].str();
        diagnostic.message = m[7].str();
        diagnostics.push_back(std::move(diagnostic));
    }
    return diagnostics;
}
