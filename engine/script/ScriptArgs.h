#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>

#include "engine/script/ScriptValue.h"
#include "engine/script/StringHash.h"

// Named arguments passed with an event (exact, case-sensitive names).
using ScriptArgs = std::unordered_map<std::string, ScriptValue, Kiv::Script::StringHash, std::equal_to<>>;

// Sets a named argument, creating it as a value of T's registered type when absent. An existing argument
// of that name holding another type is replaced by one of type T.
template <typename T>
void SetScriptArg(ScriptArgs& args, std::string_view name, const T& value)
{
    auto it = args.find(name);
    if (it == args.end())
    {
        it = args.emplace(std::string(name), ScriptValue(std::type_index(typeid(T)))).first;
    }
    T* stored = it->second.template As<T>();
    if (stored == nullptr)
    {
        it->second = ScriptValue(std::type_index(typeid(T)));
        stored = it->second.template As<T>();
    }
    *stored = value;
}
