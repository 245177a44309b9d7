#pragma once
#include "engine/script/VariableNode.h"

// "SET": when entered, stores the value reaching its input ("Set {name}") into its variable, shows the
// variable on its output ("Get {name}") and leaves through "Output". A failed read leaves the variable
// unchanged and still goes on.
class SGNode_SetVariable : public VariableNode
{
public:
    SGNode_SetVariable();

    std::string_view GetName() const override { return "SET"; }
    void Execute(NodeResult& result, std::int32_t entryPinId, bool resumed) override;
};
