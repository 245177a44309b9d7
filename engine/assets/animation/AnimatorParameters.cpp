/*
 * Keeps named values of several types in one table. Reads and writes go through Find; the typed
 * getters fail on an unknown name or another type, while the setters replace the held value.
 */
#include "engine/assets/animation/AnimatorParameters.h"

#include "engine/core/StandardErrors.h"

// The type must match exactly: GetFloat on an int entry fails rather than converts. The reference
// is to the entry itself, so writing through it changes the table.
template <typename T>
T& AnimatorParameters::Get(std::string_view name)
{
    AnimatorValue* value = Find(name);
    if (value == nullptr)
    {
        Kiv::ThrowInvalidKey();
    }
    T* held = std::get_if<T>(value);
    if (held == nullptr)
    {
        Kiv::ThrowBadVariantAccess();
    }
    return *held;
}

bool& AnimatorParameters::GetBool(std::string_view name)
{
    return Get<bool>(name);
}

std::int32_t& AnimatorParameters::GetInt(std::string_view name)
{
    return Get<std::int32_t>(name);
}

float& AnimatorParameters::GetFloat(std::string_view name)
{
    return Get<float>(name);
}

AnimatorValue* AnimatorParameters::Find(std::string_view name)
{
    const auto it = values.find(name);
    return it == values.end() ? nullptr : &it->second;
}

const AnimatorValue* AnimatorParameters::Find(std::string_view name) const
{
    const auto it = values.find(name);
    return it == values.end() ? nullptr : &it->second;
}

// An unknown name is ignored here, where Set would add it.
void AnimatorParameters::SetExistingBool(std::string_view name, bool value)
{
    if (AnimatorValue* entry = Find(name))
    {
        *entry = value;
    }
}

void AnimatorParameters::Set(std::string_view name, const AnimatorValue& value)
{
    if (AnimatorValue* entry = Find(name))
    {
        *entry = value;
        return;
    }
    values.emplace(std::string(name), value);
}
