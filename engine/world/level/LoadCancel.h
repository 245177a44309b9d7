#pragma once
#include <atomic>

namespace Kiv
{
// Whether a level load was asked to stop (a null flag never is). The environment sets the flag on the main
// thread while the loading thread reads it, so both sides reach the plain byte atomically.
inline bool IsLoadCancelled(const bool* cancel)
{
    return cancel != nullptr &&
           std::atomic_ref<bool>(const_cast<bool&>(*cancel)).load(std::memory_order_relaxed);
}
}  // namespace Kiv
