/*
 * Gives objects their identity, hands their backend names back on destruction and routes debug
 * names to the owning thread.
 */
#include "platform/gpu/Object.h"

#include <atomic>

#include "platform/gpu/DeviceCore.h"

namespace Kiv::Gpu
{

namespace
{
// Starts at 1, so no object gets id 0. Relaxed order is enough because only uniqueness matters.
std::atomic<uint64_t> nextObjectId{1};
}

Object::Object(ObjectKind kind, std::shared_ptr<DeviceCore> core)
    : core_(std::move(core)), kind_(kind), id_(nextObjectId.fetch_add(1, std::memory_order_relaxed))
{
}

Object::~Object()
{
    // An object that never reached the backend has nothing to release.
    if (core_ && (backendName != 0 || backendName2 != 0 || materialised))
    {
        core_->Release(kind_, backendName, backendName2, id_);
    }
}

void Object::SetDebugName(std::string_view name)
{
    {
        std::lock_guard lock(nameMutex_);
        name_.assign(name);
    }
    if (!core_)
    {
        return;
    }
    if (core_->IsOwnerThread())
    {
        if (core_->backend != nullptr && materialised)
        {
            core_->backend->ApplyDebugName(*this, std::string(name));
        }
        return;
    }
    // The label is applied on the owning thread, after the object itself has been made there.
    std::weak_ptr<Object> weak = weak_from_this();
    // The raw pointer is used only after the weak lock succeeds, and a live object keeps its core
    // alive through core_. The name is read when the call runs, so the latest one wins.
    DeviceCore* core = core_.get();
    core_->QueueOnOwner(
        [weak, core]()
        {
            if (auto self = weak.lock(); self && core->backend != nullptr && self->materialised)
            {
                core->backend->ApplyDebugName(*self, self->DebugName());
            }
        });
}

std::string Object::DebugName() const
{
    std::lock_guard lock(nameMutex_);
    return name_;
}

}  // namespace Kiv::Gpu
