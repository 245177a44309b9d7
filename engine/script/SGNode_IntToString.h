#pragma once
#include <cstdint>
#include "engine/script/ScriptValueTypes.h"

#include "engine/script/ScriptGraphNode.h"

// Pure node: "String" is "Int" as its shortest decimal text.
class SGNode_IntToString : public ScriptGraphNode
{
public:
    SGNode_IntToString();

    std::string_view GetName() const override { return "Int to String"; }
    std::string_view GetCategory() const override { return "Casts"; }
    void Execute(NodeResult& result, std::int32_t entryPinId, bool resumed) override;
};
