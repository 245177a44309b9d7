/*
 * Declares a node that adds no fields to its base; the vector it writes depends on its three
 * inputs alone.
 */
#pragma once
#include "engine/script/ScriptValueTypes.h"

#include "engine/script/ScriptGraphNode.h"

// Pure node: "Vector Out" = (X, Y, Z).
class SGNode_Vec3Make : public ScriptGraphNode
{
public:
    SGNode_Vec3Make();

    std::string_view GetName() const override { return "Make"; }
    std::string_view GetCategory() const override { return "Vector 3"; }
    void Execute(NodeResult& result, std::int32_t entryPinId, bool resumed) override;
};
