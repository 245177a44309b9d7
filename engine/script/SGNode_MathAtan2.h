/*
 * Declares a node that turns two coordinates into an angle between -pi and pi, adding no data
 * members.
 */
#pragma once
#include "engine/script/ScriptGraphNode.h"

// Pure node: Result = atan2(Y, X) in radians.
class SGNode_MathAtan2 : public ScriptGraphNode
{
public:
    SGNode_MathAtan2();

    std::string_view GetName() const override { return "Atan2"; }
    std::string_view GetCategory() const override { return "Math"; }
    void Execute(NodeResult& result, std::int32_t entryPinId, bool resumed) override;
};
