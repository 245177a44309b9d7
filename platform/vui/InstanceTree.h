#pragma once
#include <cstddef>
#include <mutex>
#include <vector>

#include "platform/vui/PropertyInstance.h"

namespace Kiv::Vui
{
// Where a scene collects the changes of the properties its rules watch, in the order they happened.
struct ChangeInbox
{
    static constexpr std::size_t Capacity = 4096;
    std::vector<PropertyInstance*> changes;
    bool overflowed = false;  // changes beyond the capacity were dropped
};

// What the instances of one tree (a root instance with its nested and list instances) share: one lock,
// the inboxes of the scenes bound to it, and while a scene advances, the callbacks its rules caused.
class InstanceTree
{
public:
    std::recursive_mutex mutex;
    std::vector<ChangeInbox*> inboxes;
    // Set by an advancing scene (which holds the lock): callbacks are queued here until it ends.
    std::vector<PropertyInstance::Pending>* deferred = nullptr;
};
}  // namespace Kiv::Vui
