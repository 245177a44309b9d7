#pragma once
#include <string>

#include "engine/script/ScriptValue.h"

// A named value of one graph, kept between events; reset to its default when latent handles are cleared.
class ScriptGraphVariable
{
public:
    ScriptGraphVariable(std::string name, ScriptValue current, ScriptValue defaultValue)
        : current(std::move(current)), defaultValue(std::move(defaultValue)), name(std::move(name))
    {
    }

    void ResetToDefault() { defaultValue.CopyTo(current); }
    const std::string& GetName() const { return name; }
    const ScriptTypeInfo* GetType() const { return defaultValue.GetType(); }
    ScriptValue& GetValue() { return current; }
    ScriptValue& GetDefaultValue() { return defaultValue; }

private:
    ScriptValue current;
    ScriptValue defaultValue;
    std::string name;
};
