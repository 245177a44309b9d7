#pragma once
#include <array>
#include <string>
#include "engine/script/ScriptValueTypes.h"

#include "engine/script/ScriptGraphNode.h"

// Pure node: "Result" is "Format" with every {0} to {5} replaced by "S0" to "S5" (one pass per
// placeholder, left to right); an empty format concatenates the six inputs.
class SGNode_FormatString : public ScriptGraphNode
{
public:
    SGNode_FormatString();

    std::string_view GetName() const override { return "String Format"; }
    std::string_view GetCategory() const override { return "String Helpers"; }
    void Execute(NodeResult& result, std::int32_t entryPinId, bool resumed) override;
    static std::string Format(std::string format, const std::array<std::string, 6>& parts);
};
