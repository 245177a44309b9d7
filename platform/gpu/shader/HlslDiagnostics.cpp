#include "platform/gpu/shader/HlslDiagnostics.h"

#include <regex>
#include <sstream>

// Kept apart from the compiler's front end: that file is built without run-time type information to
// match glslang, and the regular expressions' shared state must get its type information, or the
// sanitizer's type checks of other files trip over the copy without it.
namespace Kiv::GpuShader
{

std::string HlslDiagnostics::Rewrite(std::string_view log, const std::string& sourcePath)
{
    // "ERROR: path:12: msg" or, with columns, "ERROR: path:12:5: msg"
    static const std::regex located(R"(^(ERROR|WARNING): (.*?):(\d+):(?:(\d+):)? ?(.*)$)");
    static const std::regex unlocated(R"(^(ERROR|WARNING): (.*)$)");
    std::ostringstream out;
    std::istringstream lines{std::string(log)};
    std::string line;
    while (std::getline(lines, line))
    {
        if (!line.empty() && line.back() == '\r')
        {
            line.pop_back();
        }
        // Initial values are read by our own parser; "HLSL parsing failed" repeats an earlier error.
        if (line.find("struct-member initializers ignored") != std::string::npos ||
            line.find("HLSL parsing failed") != std::string::npos)
        {
            continue;
        }
        std::smatch m;
        if (std::regex_match(line, m, located))
        {
            const bool error = m[1] == "ERROR";
            out << m[2].str() << '(' << m[3].str() << ',' << (m[4].matched ? m[4].str() : "1")
                << "): " << (error ? "error X3000: " : "warning X3000: ") << m[5].str() << '\n';
        }
        else if (std::regex_match(line, m, unlocated))
        {
            const std::string message = m[2].str();
            if (message.find("compilation errors") != std::string::npos ||
                message.find("compilation warnings") != std::string::npos)
            {
                continue;
            }
            out << sourcePath << "(1,1): " << (m[1] == "ERROR" ? "error X3000: " : "warning X3000: ")
                << message << '\n';
        }
        else if (!line.empty())
        {
            out << line << '\n';
        }
    }
    return out.str();
}

}  // namespace Kiv::GpuShader
