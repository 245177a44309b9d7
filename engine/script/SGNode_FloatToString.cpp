#include "engine/script/SGNode_FloatToString.h"

#include <charconv>
#include <iterator>
#include <string>

SGNode_FloatToString::SGNode_FloatToString()
{
    AddDataPin<float>("Float", PinDirection::Input);
    AddDataPin<ScriptTypes::String>("String", PinDirection::Output);
}

void SGNode_FloatToString::Execute(NodeResult& result, std::int32_t /*entryPinId*/, bool /*resumed*/)
{
    float value{};
    if (!ReadPin("Float", value))
    {
        Fail(result, "Could not read value!");
        return;
    }
    // The shortest text that reads back as the same float, plain or with an exponent, whichever is shorter.
    char text[32];
    const auto written = std::to_chars(std::begin(text), std::end(text), value);
    if (!WritePin("String", std::string(text, written.ptr)))
    {
        Fail(result, "Could not set result!");
        return;
    }
    result = NodeResult{NodeResultKind::Finished, 0};
}
