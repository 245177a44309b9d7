#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

#include "engine/core/Fnv1a.h"

// A parameter's value. Triggers are bools that a transition clears when it consumes them.
using AnimatorValue = std::variant<bool, std::int32_t, float>;

// One actor's named animator parameters, compared by exact name. Gameplay writes them; the transition
// conditions of the actor's state machines read them (and clear triggers).
class AnimatorParameters
{
public:
    bool Has(std::string_view name) const { return values.contains(name); }

    // The entry's value of that kind. A missing name throws std::out_of_range ("invalid unordered_map<K, T>
    // key"); an entry holding another kind throws std::bad_variant_access.
    bool& GetBool(std::string_view name);
    std::int32_t& GetInt(std::string_view name);
    float& GetFloat(std::string_view name);

    // The entry, or null when there is none: for readers that must not throw.
    AnimatorValue* Find(std::string_view name);
    const AnimatorValue* Find(std::string_view name) const;

    // Turns an existing entry into that bool, whatever kind it held; adds nothing when the name is absent.
    void SetExistingBool(std::string_view name, bool value);
    // Insert the entry, or replace its value and kind.
    void SetBool(std::string_view name, bool value) { Set(name, AnimatorValue(value)); }
    void SetInt(std::string_view name, std::int32_t value) { Set(name, AnimatorValue(value)); }
    void SetFloat(std::string_view name, float value) { Set(name, AnimatorValue(value)); }

    std::size_t Size() const { return values.size(); }

private:
    void Set(std::string_view name, const AnimatorValue& value);
    template <typename T>
    T& Get(std::string_view name);

    std::unordered_map<std::string, AnimatorValue, Fnv1aHash, std::equal_to<>> values;
};
