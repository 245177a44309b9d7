#pragma once
// The value operations on view-model property references. A null reference, or one of another kind, reads
// as the kind's zero value and is not written.
#include <cstdint>

namespace Kiv
{
struct RiveProperty;
}

bool GetBoolValue(const Kiv::RiveProperty* reference);
void SetBoolValue(const Kiv::RiveProperty* reference, bool value);
float GetNumberValue(const Kiv::RiveProperty* reference);
// Notifies unless the new value compares equal to the current one, so a NaN always notifies.
void SetNumberValue(const Kiv::RiveProperty* reference, float value);
std::uint32_t GetEnumIndex(const Kiv::RiveProperty* reference);
// False, changing nothing, for an index that names no value of the property's enum.
bool SetEnumIndex(const Kiv::RiveProperty* reference, std::uint32_t index);
// A null text reads as empty.
void SetStringValue(const Kiv::RiveProperty* reference, const char* text);
// The count goes up by one and the property notifies.
void FireTrigger(const Kiv::RiveProperty* reference);
