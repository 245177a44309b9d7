/*
 * Declares the vector-to-text node. Its Apply differs per vector type only in what it reads,
 * because the overloaded or generic ToText call receives the typed vector and the output is text
 * in each case.
 */
#pragma once
#include <type_traits>
#include "engine/script/ScriptValueTypes.h"
#include "engine/script/VectorOps.h"

#include "engine/script/ScriptWildcardNode.h"

// Pure node: "String" is A as text, each component with three decimals, e.g. {1.000; 2.500}.
class SGNode_VectorToString : public ScriptWildcardNode
{
public:
    SGNode_VectorToString();

    std::string_view GetName() const override { return "Vector to String"; }
    std::string_view GetCategory() const override { return "Casts"; }
    void Execute(NodeResult& result, std::int32_t entryPinId, bool resumed) override;

private:
    template <typename T>
    static bool Apply(ScriptGraphNode& node, float /*alpha*/)
    {
        T a{};
        if (!node.ReadPin("A", a))
        {
            // Without a readable A no text is written to "String".
            return false;
        }
        node.WritePin("String", Kiv::Script::VectorOps::ToText(a));
        return true;
    }
};
