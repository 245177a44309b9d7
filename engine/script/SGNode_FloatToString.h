#pragma once
#include <cstdint>
#include "engine/script/ScriptValueTypes.h"

#include "engine/script/ScriptGraphNode.h"

// Pure node: "String" is "Float" as its shortest decimal text.
class SGNode_FloatToString : public ScriptGraphNode
{
public:
    SGNode_FloatToString();

    std::string_view GetName() const override { return "Float to String"; }
    std::string_view GetCategory() const override { return "Casts"; }
    void Execute(NodeResult& result, std::int32_t entryPinId, bool resumed) override;
};
