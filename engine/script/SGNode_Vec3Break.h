#pragma once
#include "engine/script/ScriptValueTypes.h"

#include "engine/script/ScriptGraphNode.h"

// Pure node: splits the "Vector3" "Value" into the Floats "X", "Y" and "Z".
class SGNode_Vec3Break : public ScriptGraphNode
{
public:
    SGNode_Vec3Break();

    std::string_view GetName() const override { return "Break"; }
    std::string_view GetCategory() const override { return "Vector 3"; }
    void Execute(NodeResult& result, std::int32_t entryPinId, bool resumed) override;
};
