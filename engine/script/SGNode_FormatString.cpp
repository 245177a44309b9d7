/*
 * Builds one string from six text inputs and a format. Execute gathers the inputs, tolerating
 * gaps, and hands them to the static Format, which uses no pins or node state.
 */
#include "engine/script/SGNode_FormatString.h"

#include <cstddef>

SGNode_FormatString::SGNode_FormatString()
{
    for (const char* name : {"S0", "S1", "S2", "S3", "S4", "S5"})
    {
        AddDataPin<ScriptTypes::String>(name, PinDirection::Input);
    }
    AddDataPin<ScriptTypes::String>("Format", PinDirection::Input);
    AddDataPin<ScriptTypes::String>("Result", PinDirection::Output);
}

void SGNode_FormatString::Execute(NodeResult& result, std::int32_t /*entryPinId*/, bool /*resumed*/)
{
    static constexpr std::array<std::string_view, 6> inputNames = {"S0", "S1", "S2", "S3", "S4", "S5"};
    std::array<ScriptTypes::String, 6> parts;
    int readCount = 0;
    for (std::size_t i = 0; i < parts.size(); ++i)
    {
        if (ReadPin(inputNames[i], parts[i]))
        {
            ++readCount;
        }
        else
        {
            // A failed read counts as empty text, so its placeholder vanishes from the result; the
            // node fails when all six reads fail.
            parts[i].clear();
        }
    }
    if (readCount == 0)
    {
        Fail(result, "Failed to read any string pins");
        return;
    }
    ScriptTypes::String format;
    if (!ReadPin("Format", format))
    {
        format.clear();
    }
    WritePin("Result", Format(format, parts));
    result = NodeResult{NodeResultKind::Finished, 0};
}

std::string SGNode_FormatString::Format(std::string format, const std::array<std::string, 6>& parts)
{
    if (format.empty())
    {
        std::string joined;
        for (const std::string& part : parts)
        {
            joined += part;
        }
        return joined;
    }
    // Later passes also scan text inserted by earlier ones: format {0} with S0 = {1} and S1 = x
    // ends as x.
    for (std::size_t k = 0; k < parts.size(); ++k)
    {
        const char placeholder[] = {'{', static_cast<char>('0' + k), '}', '\0'};
        std::size_t at = format.find(placeholder);
        while (at != std::string::npos)
        {
            format.replace(at, 3, parts[k]);
            // Resumes behind the inserted text; with S0 = {0}, searching from the same spot would
            // never end.
            at = format.find(placeholder, at + parts[k].size());
        }
    }
    return format;
}
