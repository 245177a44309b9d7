#pragma once
#include <cstdint>
#include <random>
#include <typeindex>
#include <unordered_set>

#include "engine/script/ScriptGraphNode.h"

// Draws "Value" between "Min" and "Max" when the flow passes: a Float in [Min, Max), or an Integer in
// [Min, Max] after truncating both; the output keeps the last draw.
class SGNode_RandomNumber : public ScriptGraphNode
{
public:
    SGNode_RandomNumber();

    std::string_view GetName() const override { return "Random Number Generator"; }
    std::string_view GetCategory() const override { return "Utility"; }
    void Execute(NodeResult& result, std::int32_t entryPinId, bool resumed) override;
    const std::unordered_set<std::type_index>& GetAllowedTypes() const { return AllowedTypes; }

private:
    // Uniform in [0, range] (the full 32-bit range when range + 1 wraps to 0), without modulo bias.
    std::uint32_t DrawUpTo(std::uint32_t range);

    std::mt19937 generator;
    std::unordered_set<std::type_index> AllowedTypes;
};
