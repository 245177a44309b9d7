/*
 * Declares a node fixed to three-component vectors, so it derives from the plain node base and not
 * the wildcard one.
 */
#pragma once
#include "engine/script/ScriptValueTypes.h"

#include "engine/script/ScriptGraphNode.h"

// Pure node: Result = A x B over "Vector3".
class SGNode_VectorCross : public ScriptGraphNode
{
public:
    SGNode_VectorCross();

    std::string_view GetName() const override { return "Cross"; }
    std::string_view GetCategory() const override { return "Vector Math"; }
    void Execute(NodeResult& result, std::int32_t entryPinId, bool resumed) override;
};
