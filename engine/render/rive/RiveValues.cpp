/*
 * Passes reads and writes of view-model values on to the runtime property behind a reference. Each
 * function tests the reference and then its property pointer, so a null at either level reads as
 * false or 0 and makes a write do nothing. The property's kind is not tested here; that is left to
 * the property's own methods.
 */
#include "engine/render/rive/RiveValues.h"

#include "engine/render/rive/RiveProperty.h"

bool GetBoolValue(const Kiv::RiveProperty* reference)
{
    return reference != nullptr && reference->property != nullptr && reference->property->GetBool();
}

void SetBoolValue(const Kiv::RiveProperty* reference, bool value)
{
    if (reference != nullptr && reference->property != nullptr)
    {
        reference->property->SetBool(value);
    }
}

float GetNumberValue(const Kiv::RiveProperty* reference)
{
    return reference != nullptr && reference->property != nullptr ? reference->property->GetNumber() : 0.0f;
}

void SetNumberValue(const Kiv::RiveProperty* reference, float value)
{
    if (reference != nullptr && reference->property != nullptr)
    {
        reference->property->SetNumber(value);
    }
}

std::uint32_t GetEnumIndex(const Kiv::RiveProperty* reference)
{
    // A missing property and a real index of 0 give the same result.
    return reference != nullptr && reference->property != nullptr ? reference->property->GetEnumIndex() : 0;
}

bool SetEnumIndex(const Kiv::RiveProperty* reference, std::uint32_t index)
{
    // False also stands for a missing property, so it does not tell the two cases apart.
    return reference != nullptr && reference->property != nullptr && reference->property->SetEnumIndex(index);
}

void SetStringValue(const Kiv::RiveProperty* reference, const char* text)
{
    if (reference != nullptr && reference->property != nullptr)
    {
        reference->property->SetString(text != nullptr ? text : "");
    }
}

void FireTrigger(const Kiv::RiveProperty* reference)
{
    if (reference != nullptr && reference->property != nullptr)
    {
        reference->property->FireTrigger();
    }
}
