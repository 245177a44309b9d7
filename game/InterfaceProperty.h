#pragma once
#include <string_view>

#include "engine/core/Logging.h"
#include "engine/render/rive/RiveProperty.h"
#include "engine/render/rive/RiveViewModelHandle.h"
#include "platform/vui/PropertyInstance.h"

// The interface property at the path, or null with a log line: the interface file lacks it, and what would
// use it is skipped. A null handle finds nothing.
inline Kiv::RiveProperty* FindInterfaceProperty(Kiv::RiveViewModelHandle* handle, std::string_view path)
{
    Kiv::RiveProperty* property = handle != nullptr ? handle->GetProperty(path) : nullptr;
    if (property == nullptr)
    {
        KIV_LOG_WARN("Interface property \"{}\" is missing: its binding is skipped", path);
    }
    return property;
}

// Sets the callback of a property that exists; nothing for a missing one.
template <typename Callback>
void SetPropertyCallback(Kiv::RiveProperty* property, Callback callback)
{
    if (property != nullptr && property->property != nullptr)
    {
        property->property->SetCallback(callback);
    }
}
