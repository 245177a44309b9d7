#pragma once
#include <type_traits>
#include "engine/script/ScriptValueTypes.h"
#include "engine/script/VectorOps.h"

#include "engine/script/ScriptWildcardNode.h"

// Pure node: the Float "Result" is the length of A (for "Vector3" from the fast reciprocal square root).
class SGNode_VectorLength : public ScriptWildcardNode
{
public:
    SGNode_VectorLength();

    std::string_view GetName() const override { return "Len"; }
    std::string_view GetCategory() const override { return "Vector Math"; }
    void Execute(NodeResult& result, std::int32_t entryPinId, bool resumed) override;

private:
    template <typename T>
    static bool Apply(ScriptGraphNode& node, float /*alpha*/)
    {
        T a{};
        if (!node.ReadPin("A", a))
        {
            return false;
        }
        return node.WritePin("Result", Kiv::Script::VectorOps::Length(a));
    }
};
