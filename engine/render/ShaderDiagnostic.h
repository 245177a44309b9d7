#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One compiler message, as parsed from "file(line,col[-end]): error|warning CODE: message".
struct ShaderDiagnostic
{
    std::string file;
    std::int32_t line = 0;
    std::int32_t column = 0;
    std::int32_t endColumn = -1;  // -1 when the message gives no column range
    std::string severity;         // "error" or "warning"
    std::string code;             // "X3000"
    std::string message;
};

// Every message of a compiler's text, in order; text that is not such a message is skipped. A line,
// column or end column beyond the 32-bit range throws std::out_of_range "stoi argument out of range".
std::vector<ShaderDiagnostic> ParseShaderDiagnostics(std::string_view text);
