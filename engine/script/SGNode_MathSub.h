/*
 * Declares the subtraction node, which adds no data members to its base and appears as "Sub" under
 * "Math".
 */
#pragma once
#include "engine/script/ScriptGraphNode.h"

// Pure node: Result = A - B.
class SGNode_MathSub : public ScriptGraphNode
{
public:
    SGNode_MathSub();

    std::string_view GetName() const override { return "Sub"; }
    std::string_view GetCategory() const override { return "Math"; }
    void Execute(NodeResult& result, std::int32_t entryPinId, bool resumed) override;
};
