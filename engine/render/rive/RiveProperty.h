#pragma once
#include <memory>

#include "engine/core/event/Event.h"
#include "platform/vui/PropertyInstance.h"

namespace Kiv
{
// The reference handed out for a value property of a view model: the runtime property it stands for (not
// owned; the view-model instance owns it).
struct RiveProperty
{
    explicit RiveProperty(Kiv::Vui::PropertyInstance* property) : property(property) {}
    Kiv::Vui::PropertyInstance* property = nullptr;
};

// The reference of a trigger property.
struct RiveTrigger : RiveProperty
{
    using RiveProperty::RiveProperty;

    // When the reference holds a property, every T raised from now on fires the trigger (the listener tests
    // the reference again before firing). The listener keeps a pointer to this trigger, which must outlive
    // the subscription; the subscription is handed back (null when there is no property) so an owner that
    // ends before the process can end it.
    template <typename T>
    std::shared_ptr<EventListener<T>> MakeEventListener() const
    {
        if (property == nullptr)
        {
            return nullptr;
        }
        return Kiv::Event::Subscribe<T>(
            [this](const T&)
            {
                if (property != nullptr)
                {
                    property->FireTrigger();
                }
            });
    }
};
}  // namespace Kiv
