#pragma once
#include "engine/script/ScriptGraphNode.h"

// Pure node: Result = cos A (radians); results within float epsilon of 0 become 0.
class SGNode_MathCos : public ScriptGraphNode
{
public:
    SGNode_MathCos();

    std::string_view GetName() const override { return "Cos"; }
    std::string_view GetCategory() const override { return "Math"; }
    void Execute(NodeResult& result, std::int32_t entryPinId, bool resumed) override;
};
