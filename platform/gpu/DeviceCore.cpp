/*
 * Routes the creation, queued work and release of GPU objects to the one thread that owns the
 * backend. Calls on that thread act at once, while calls from others append to queues under the
 * mutex and raise an atomic flag that tells DrainPending to enter DrainSlow. Shutdown drains once
 * more, then later calls are refused or dropped.
 */
#include "platform/gpu/DeviceCore.h"

namespace Kiv::Gpu
{

Result DeviceCore::Materialise(const std::shared_ptr<Object>& object)
{
    if (IsOwnerThread())
    {
        DrainPending();
        return backend != nullptr ? backend->Materialise(*object) : Result::DeviceLost;
    }
    std::lock_guard lock(mutex_);
    if (shutDown_)
    {
        return Result::DeviceLost;
    }
    // Ok here means queued: the result of the later backend call does not reach this caller.
    pendingCreate_.push_back(object);
    hasPending_.store(true, std::memory_order_release);
    return Result::Ok;
}

void DeviceCore::QueueOnOwner(std::function<void()> work)
{
    std::lock_guard lock(mutex_);
    if (shutDown_)
    {
        return;
    }
    pendingWork_.push_back(std::move(work));
    hasPending_.store(true, std::memory_order_release);
}

void DeviceCore::Release(ObjectKind kind, uint32_t name, uint32_t name2, uint64_t id)
{
    if (IsOwnerThread())
    {
        if (backend != nullptr)
        {
            backend->Release(kind, name, name2, id);
        }
        return;
    }
    std::lock_guard lock(mutex_);
    if (shutDown_)
    {
        return;
    }
    pendingRelease_.push_back({kind, name, name2, id});
    hasPending_.store(true, std::memory_order_release);
}

void DeviceCore::DrainSlow()
{
    std::vector<std::shared_ptr<Object>> create;
    std::vector<std::function<void()>> work;
    std::vector<Released> release;
    {
        // Swapping under a short lock lets work items queue more without deadlocking; such entries
        // raise the flag again for the next drain.
        std::lock_guard lock(mutex_);
        create.swap(pendingCreate_);
        work.swap(pendingWork_);
        release.swap(pendingRelease_);
        hasPending_.store(false, std::memory_order_release);
    }
    if (backend == nullptr)
    {
        return;
    }
    for (auto& object : create)
    {
        if (!object->materialised)
        {
            backend->Materialise(*object);
            ++stats.objectsMaterialisedLate;
        }
    }
    for (auto& item : work)
    {
        item();
    }
    // Releases run last, after the creations and work taken in the same batch.
    for (const Released& r : release)
    {
        backend->Release(r.kind, r.name, r.name2, r.id);
    }
}

void DeviceCore::Shutdown()
{
    DrainPending();
    std::lock_guard lock(mutex_);
    shutDown_ = true;
    pendingCreate_.clear();
    pendingWork_.clear();
    pendingRelease_.clear();
    backend = nullptr;
}

}  // namespace Kiv::Gpu
