#pragma once
#include <cstdint>
#include <type_traits>
#include "engine/script/ScriptValueTypes.h"

#include "engine/script/ScriptWildcardNode.h"

// Pure node: Result = A > B over numbers, booleans (false < true) or vectors (by squared length).
// An unreadable input gives false.
class SGNode_GreatherThen : public ScriptWildcardNode
{
public:
    SGNode_GreatherThen();

    std::string_view GetName() const override { return "Greater Then"; }
    std::string_view GetTitle() const override { return ">"; }
    std::string_view GetCategory() const override { return "Flow Control"; }
    void Execute(NodeResult& result, std::int32_t entryPinId, bool resumed) override;

private:
    template <typename T>
    static bool Compare(ScriptGraphNode& node, float /*alpha*/)
    {
        T a{};
        T b{};
        if (!node.ReadPinValue(node.GetPinByName("A"), a) || !node.ReadPinValue(node.GetPinByName("B"), b))
        {
            return false;
        }
        if constexpr (std::is_arithmetic_v<T>)
        {
            return a > b;
        }
        else
        {
            return a.LengthSqr() > b.LengthSqr();
        }
    }
};
